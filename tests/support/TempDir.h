// A fresh folder for one test's files, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

class TTempDir {
 public:
  // A new, empty folder whose name no other test (or run) can have: tests run in
  // parallel and may share a test name across executables.
  TTempDir() {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Pattern = (std::filesystem::temp_directory_path() /
                           ("kvx-" + std::string(Info ? Info->name() : "test") + "-XXXXXX"))
                              .string();
    if (::mkdtemp(Pattern.data()) == nullptr)
      throw std::runtime_error("Cannot create a temporary folder from " + Pattern);
    FPath = Pattern;
  }
  ~TTempDir() { std::filesystem::remove_all(FPath); }
  std::string File(const std::string& Name) const { return (FPath / Name).string(); }
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

inline void WriteFileBytes(const std::string& Name, const std::vector<std::uint8_t>& Bytes) {
  std::ofstream F(Name, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

inline void WriteFileText(const std::string& Name, const std::string& Text) {
  std::ofstream F(Name, std::ios::binary);
  F << Text;
}

inline std::string ReadFileText(const std::string& Name) {
  std::ifstream F(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}
