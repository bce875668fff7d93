// The File menu's recent models, without Qt: full paths, the most recent first, at most
// kMax, no name twice.
#pragma once

#include <string>
#include <vector>

class TRecentFiles {
 public:
  static constexpr size_t kMax = 8;

  const std::vector<std::string>& Items() const { return FItems; }
  // Puts Name first (moving it when already listed) and drops what falls off the end.
  void Add(const std::string& Name);
  void Remove(const std::string& Name);
  // Takes a stored list as it is, less empty and repeated names and beyond kMax.
  void Assign(const std::vector<std::string>& Names);

 private:
  std::vector<std::string> FItems;
};
