// A scratch folder per test and the converter run in it, for the converter's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Converter.h"
#include "KVXFormat.h"
#include "TempDir.h"

namespace fs = std::filesystem;

// A scratch folder per test, removed afterwards.
class ConverterRun : public ::testing::Test {
 protected:
  std::string Write(const std::string& Name, const std::string& Text) {
    const fs::path P = Dir / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return P.string();
  }
  // Runs the converter; returns the exit status, Output receives what it printed.
  int Run(std::vector<std::string> Args) {
    std::ostringstream Out;
    const int Status = RunCoordsToKVX(Args, Out);
    Output = Out.str();
    return Status;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> L;
    std::istringstream In(Output);
    for (std::string S; std::getline(In, S);) L.push_back(S);
    return L;
  }
  TKVXFileHeader HeaderOf(const std::string& File) {
    auto Bytes = ReadWholeFile(File);
    TKVXFileHeader H{};
    EXPECT_GE(Bytes.size(), 149u);
    if (Bytes.size() >= 149) std::memcpy(&H, Bytes.data(), 149);
    return H;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> F;
    for (auto& E : fs::directory_iterator(Dir)) F.push_back(E.path().filename().string());
    std::sort(F.begin(), F.end());
    return F;
  }

  const TTempDir Scratch;
  const fs::path Dir = Scratch.Path();
  std::string Output;
};
