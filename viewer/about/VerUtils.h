// Reading the version information that the build embeds in a program file
// (viewer/about/version/VersionBlock.h describes the block and kvx_embed_version_info() makes it).
// The query functions keep the names and contracts of the version API the callers were
// written against: a size of 0 means "no version information", paths select values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Baseobj.h"

// Raised by TVersionResource when a file has no (usable) version information.
class EVersionInfoError : public Exception {
  using Exception::Exception;
};

// Size of the version block embedded in FileName, 0 when it has none or cannot be read.
std::uint32_t GetFileVersionInfoSize(const std::string& FileName);
// Copies the block into Data (Size bytes, as GetFileVersionInfoSize reported); false on failure.
bool GetFileVersionInfo(const std::string& FileName, std::uint32_t Size, std::uint8_t* Data);
// Locates the value at Path ("\" fixed part, "\VarFileInfo\Translation", or
// "\StringFileInfo\LLLLCCCC\Key"; letters compare case-insensitively). Value points into
// Block; false when the path is not there or the block is malformed.
bool VerQueryValue(std::span<const std::uint8_t> Block, std::string_view Path,
                   std::span<const std::uint8_t>& Value);

// "\StringFileInfo\" + the first translation's language and code page as upper-case hex
// digits, or "" when the block has no translation table.
std::string TranslationPath(std::span<const std::uint8_t> VersionInfo);

// Fmt with its first "%s" replaced by Arg and "%%" by "%".
std::string FormatStr(const std::string& Fmt, const std::string& Arg);

// The version information of one file, read once at construction.
class TVersionResource : public TBaseObject {
 public:
  // Raises EVersionInfoError "No version info found in <FileName>." (string 6608).
  explicit TVersionResource(const std::string& FileName);
  // A block already in memory (FileName only names it in the error).
  TVersionResource(std::vector<std::uint8_t> Block, const std::string& FileName);
  const char* ClassName() const override { return "TVersionResource"; }

  // The string Name of the first translation, up to its terminating zero; "" when missing.
  std::string StringValue(const std::string& Name) const;
  // StringValue("FileVersion"), or FixedFileVersionText when that is empty.
  std::string FileVersionText() const;
  // The fixed part's file version as four decimal numbers joined by full stops.
  std::string FixedFileVersionText() const;

  const std::vector<std::uint8_t>& VersionInfo() const { return FVersionInfo; }

 private:
  void Init(const std::string& FileName);
  std::uint32_t FixedWord(int Index) const;

  std::vector<std::uint8_t> FVersionInfo;    // the whole block, exactly as large as reported
  const std::uint8_t* FFixedInfo = nullptr;  // the fixed part, inside FVersionInfo
};
