// The rows of the file header window without any widget: every field of a KVX header
// record as a name and a value text, one row per field in file order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "KVXFormat.h"

// The Code-th (1-based) of the comma-separated names, or "(Code)" when there is none.
// Names are taken as written, blanks included.
std::string CodeName(int Code, const std::string& NameList);

// The shortest text with at most 15 significant digits: fixed notation while the value
// has at most 15 digits before the separator and a magnitude of at least 0.00001,
// otherwise mantissa, "E" and exponent ("1E-6", "1.5E20"); zero is "0". Uses the current
// decimal separator.
std::string FormatGeneral(double Value);

// Header bytes up to the first zero byte (all of them when there is none), each byte
// taken as a Latin-1 character and returned as UTF-8.
std::string HeaderChars(const char* Bytes, int Size);

class THeaderInfoCore {
 public:
  static constexpr int RowCount = 29;
  struct TRow {
    std::string Name, Value;
  };
  using TRows = std::array<TRow, RowCount>;

  // Rewrites all rows from the record, in file order.
  // Real is how the header's doubles become text: the window's fifteen digits unless a
  // caller (kvx info) wants the text that reads back exactly.
  void ShowHeader(const TKVXFileHeader& Header, std::string (*Real)(double) = FormatGeneral);
  // Writes the row at the row counter and moves the counter on; rows past the last
  // are dropped.
  void AddHeaderRow(const std::string& Name, const std::string& Value);

  const TRows& Rows() const { return FRows; }

 private:
  TRows FRows;
  int FRowCounter = 0;
};
