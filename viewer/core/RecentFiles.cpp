/*
 * Keeps the list free of repeats by linear search, cheap at kMax entries.
 */
#include "RecentFiles.h"

#include <algorithm>

void TRecentFiles::Add(const std::string& Name) {
  if (Name.empty()) return;
  Remove(Name);
  FItems.insert(FItems.begin(), Name);
  // Trimming comes after the removal, so adding a listed name again to a full list drops nothing.
  if (FItems.size() > kMax) FItems.resize(kMax);
}

void TRecentFiles::Remove(const std::string& Name) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Name), FItems.end());
}

void TRecentFiles::Assign(const std::vector<std::string>& Names) {
  FItems.clear();
  for (const std::string& N : Names) {
    if (N.empty() || std::find(FItems.begin(), FItems.end(), N) != FItems.end()) continue;
    if (FItems.size() == kMax) break;
    FItems.push_back(N);
  }
}
