// The model files the viewer reads, by extension: the one list that drag and drop (and
// anything else that filters names) consults.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

inline const std::vector<std::string>& ReadableModelExtensions() {
  static const std::vector<std::string> Kinds = {"kvx"};
  return Kinds;
}

// Whether FileName ends in one of those extensions, in any letter case.
inline bool IsReadableModelName(const std::string& FileName) {
  const size_t Dot = FileName.rfind('.');
  if (Dot == std::string::npos || FileName.find('/', Dot) != std::string::npos) return false;
  std::string Ext = FileName.substr(Dot + 1);
  std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  const auto& K = ReadableModelExtensions();
  return std::find(K.begin(), K.end(), Ext) != K.end();
}
