// Reading the converter's coordinate text.
//
// A line ends at a carriage return (a line feed right after it belongs to the same line
// end); a lone line feed is an ordinary blank. An input without any carriage return
// instead ends its lines at line feeds, as text files here are written. The input ends
// at its physical end or at the first Ctrl-Z.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Pool.h"

// A decimal number: optional sign, digits with an optional fraction (at least one digit
// in all), optional exponent. Nothing else ("inf", "nan", "1,5", hex) is a number, nor
// is a value beyond the range of a double.
bool ParseDecimal(const char* First, const char* Last, double& Value);

class TCoordReader {
 public:
  // Reads a whole file that stays open for the reader's life; it is read by offset, so
  // readers of parts of it (below) never disturb each other.
  explicit TCoordReader(std::FILE* File);
  // Reads from memory the caller keeps alive.
  TCoordReader(const char* Data, size_t Size);
  // Reads the text of Whole from Begin up to End, in Whole's line mode: a share of the
  // text for another thread. Whole must stay alive.
  TCoordReader(const TCoordReader& Whole, std::int64_t Begin, std::int64_t End);
  TCoordReader(const TCoordReader&) = delete;
  TCoordReader& operator=(const TCoordReader&) = delete;

  // Scans the whole input for its end (the first Ctrl-Z, if any) and for a carriage
  // return before it, then rewinds. Returns whether line feeds end lines (there is no
  // carriage return before the end); readers of parts of the input take that over.
  bool ScanForLineMode();

  bool AtEnd() { return Peek() < 0; }
  // The current line is empty: its first character is a line end, or the input ended.
  bool LineIsEmpty() {
    const int c = Peek();
    return c < 0 || c == LineEndChar();
  }
  // Skips the rest of the line, up to and including its line end.
  void SkipLine();
  // Skips blanks and control characters (across lines), then reads one number of at most
  // 64 characters. At the end of input the number is 0. False when the text is no number.
  bool ReadNumber(double& Value);
  // Rewinds to the start of the input (of the share) for another pass.
  void Rewind();

  // Offset of the next character in the whole text.
  std::int64_t Position() const;
  // Offset where the text ends: its physical end, or its first Ctrl-Z once scanned.
  std::int64_t Limit() const { return FLimit; }
  // The first offset at or after Offset that starts a line, or -1 when none does
  // before the end. Works on the whole text, wherever the reader stands.
  std::int64_t LineStartFrom(std::int64_t Offset) const;

 private:
  int LineEndChar() const { return FLineFeedMode ? '\n' : '\r'; }
  int Peek() {
    if (FPos == FEnd && !Fill()) return -1;
    const unsigned char c = static_cast<unsigned char>(*FPos);
    return c == 26 ? -1 : c;
  }
  // Makes more input available at FPos; false at the end.
  bool Fill();
  // Reads up to Count bytes of the text at Offset (never past FLimit).
  size_t ReadAt(std::int64_t Offset, char* Buffer, size_t Count) const;
  void StartAt(std::int64_t Offset);

  int FFd = -1;
  std::unique_ptr<THugeBuffer<char>> FBuffer;  // file mode only
  std::int64_t FNextRead = 0;                  // file offset of the byte after the buffered ones
  const char* FPos = nullptr;
  const char* FEnd = nullptr;
  const char* FMemData = nullptr;
  std::int64_t FBegin = 0;
  std::int64_t FLimit = 0;
  bool FLineFeedMode = false;
};
