// A fresh folder for one test's files, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TTempDir {
 public:
  TTempDir() {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FPath = std::filesystem::temp_directory_path() /
            ("kvx-viewer-" + std::string(Info ? Info->name() : "test") + "-" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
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
