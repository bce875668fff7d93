#include "CoordReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Baseobj.h"
#include "Parallel.h"
#include "Platform.h"

namespace {
// Powers of ten that a double holds exactly.
constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace

bool ParseDecimal(const char* First, const char* Last, double& Value) {
  const char* p = First;
  bool Negative = false;
  if (p != Last && (*p == '+' || *p == '-')) Negative = *p++ == '-';
  const char* Mantissa = p;
  // Collect the significant digits as an integer while checking the syntax.
  std::uint64_t Digits = 0;
  long IntegerDigits = 0;  // without leading zeros
  int Count = 0, Significant = 0, FractionDigits = 0;
  for (; p != Last && *p >= '0' && *p <= '9'; ++p, ++Count) {
    if (Significant || *p != '0') ++Significant;
    if (Significant) ++IntegerDigits;
    if (Significant <= 19) Digits = Digits * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p != Last && *p == '.') {
    for (++p; p != Last && *p >= '0' && *p <= '9'; ++p, ++Count) {
      if (Significant || *p != '0') ++Significant;
      if (Significant <= 19) {
        Digits = Digits * 10 + static_cast<unsigned>(*p - '0');
        ++FractionDigits;
      }
    }
  }
  if (Count == 0) return false;
  long Exponent = 0;
  bool ExponentHuge = false;
  if (p != Last && (*p == 'e' || *p == 'E')) {
    ++p;
    bool ExpNegative = false;
    if (p != Last && (*p == '+' || *p == '-')) ExpNegative = *p++ == '-';
    const char* ExpDigits = p;
    for (; p != Last && *p >= '0' && *p <= '9'; ++p) {
      if (Exponent < 100000)
        Exponent = Exponent * 10 + (*p - '0');
      else
        ExponentHuge = true;
    }
    if (p == ExpDigits) return false;
    if (ExpNegative) Exponent = -Exponent;
  }
  if (p != Last) return false;
  // Fast path: at most 15 significant digits and a small power of ten are both exact
  // doubles, so one multiplication or division rounds correctly, as the full
  // conversion below would.
  const long Scale = Exponent - FractionDigits;
  if (Significant <= 15 && !ExponentHuge && Scale >= -22 && Scale <= 22) {
    const double M = static_cast<double>(Digits);
    const double V = Scale < 0 ? M / ExactPowers[-Scale] : M * ExactPowers[Scale];
    Value = Negative ? -V : V;
    return true;
  }
  double V = 0;
  const auto R = std::from_chars(Mantissa, Last, V, std::chars_format::general);
  if (R.ptr != Last) return false;
  if (R.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is no usable coordinate.
    if (ExponentHuge ? Exponent >= 0 : IntegerDigits + Exponent > 0) return false;
    V = 0;
  } else if (R.ec != std::errc() || !std::isfinite(V)) {
    return false;
  }
  Value = Negative ? -V : V;
  return true;
}

namespace {
constexpr size_t ReadBlock = size_t{1} << 20;
}

// Read buffers live on huge pages: a reader per piece of a large text would otherwise
// fault in a megabyte of small pages each time.
TCoordReader::TCoordReader(std::FILE* File)
    : FFd(::fileno(File)), FBuffer(std::make_unique<THugeBuffer<char>>(ReadBlock)) {
  struct stat St;
  if (FFd < 0 || ::fstat(FFd, &St) != 0) throw EReadError("Error reading the input file");
  FLimit = S_ISREG(St.st_mode) ? static_cast<std::int64_t>(St.st_size) : 0;
  StartAt(0);
}

TCoordReader::TCoordReader(const char* Data, size_t Size)
    : FMemData(Data ? Data : ""), FLimit(Data ? static_cast<std::int64_t>(Size) : 0) {
  StartAt(0);
}

TCoordReader::TCoordReader(const TCoordReader& Whole, std::int64_t Begin, std::int64_t End)
    : FFd(Whole.FFd),
      FMemData(Whole.FMemData),
      FBegin(Begin),
      FLimit(std::min(End, Whole.FLimit)),
      FLineFeedMode(Whole.FLineFeedMode) {
  if (FFd >= 0) FBuffer = std::make_unique<THugeBuffer<char>>(ReadBlock);
  StartAt(Begin);
}

void TCoordReader::StartAt(std::int64_t Offset) {
  if (FMemData) {
    FPos = FMemData + std::min(Offset, FLimit);
    FEnd = FMemData + FLimit;
  } else {
    FPos = FEnd = FBuffer->data();
    FNextRead = Offset;
  }
}

size_t TCoordReader::ReadAt(std::int64_t Offset, char* Buffer, size_t Count) const {
  if (Offset >= FLimit) return 0;
  Count = static_cast<size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(Count), FLimit - Offset));
  if (FMemData) {
    std::memcpy(Buffer, FMemData + Offset, Count);
    return Count;
  }
  const std::int64_t n = platform::ReadAt(FFd, Buffer, Count, Offset);
  if (n < 0) throw EReadError("Error reading the input file");
  return static_cast<size_t>(n);
}

bool TCoordReader::Fill() {
  if (FMemData || FFd < 0) return false;
  const size_t n = ReadAt(FNextRead, FBuffer->data(), FBuffer->size());
  if (n == 0) return false;
  FNextRead += static_cast<std::int64_t>(n);
  FPos = FBuffer->data();
  FEnd = FPos + n;
  return true;
}

std::int64_t TCoordReader::Position() const {
  if (FMemData) return FPos - FMemData;
  return FNextRead - (FEnd - FPos);
}

void TCoordReader::Rewind() { StartAt(FBegin); }

bool TCoordReader::ScanForLineMode() {
  // The text ends at its first Ctrl-Z; a carriage return before that decides the mode.
  // A large text is scanned in parts at once.
  constexpr std::int64_t Part = std::int64_t{16} << 20;
  const std::int64_t Size = FLimit;
  const size_t Parts = static_cast<size_t>((Size + Part - 1) / Part);
  struct TFound {
    std::int64_t CtrlZ = -1;  // offset of the part's first Ctrl-Z
    bool CR = false;          // a carriage return before it (or in the whole part)
    std::int64_t Short = -1;  // where the file ended early, if it did
  };
  std::vector<TFound> Found(Parts);
  RunTasks(Parts, [&](size_t i) {
    const std::int64_t From = static_cast<std::int64_t>(i) * Part;
    const std::int64_t To = std::min(Size, From + Part);
    std::unique_ptr<THugeBuffer<char>> Buffer;
    if (!FMemData) Buffer = std::make_unique<THugeBuffer<char>>(ReadBlock);
    TFound& F = Found[i];
    for (std::int64_t At = From; At < To;) {
      const char* p;
      size_t n;
      if (FMemData) {
        p = FMemData + At;
        n = static_cast<size_t>(To - At);
      } else {
        n = ReadAt(At, Buffer->data(),
                   static_cast<size_t>(std::min<std::int64_t>(ReadBlock, To - At)));
        if (n == 0) {
          F.Short = At;
          return;
        }
        p = Buffer->data();
      }
      const void* Eof = std::memchr(p, 26, n);
      const size_t Len = Eof ? static_cast<size_t>(static_cast<const char*>(Eof) - p) : n;
      if (!F.CR && std::memchr(p, '\r', Len)) F.CR = true;
      if (Eof) {
        F.CtrlZ = At + static_cast<std::int64_t>(Len);
        return;
      }
      At += static_cast<std::int64_t>(n);
    }
  });
  bool HasCR = false;
  for (const TFound& F : Found) {
    HasCR = HasCR || F.CR;
    if (F.CtrlZ >= 0 || F.Short >= 0) {
      FLimit = F.CtrlZ >= 0 ? F.CtrlZ : F.Short;  // the file may have got shorter
      break;
    }
  }
  FLineFeedMode = !HasCR;
  Rewind();
  return FLineFeedMode;
}

std::int64_t TCoordReader::LineStartFrom(std::int64_t Offset) const {
  const char EndChar = static_cast<char>(LineEndChar());
  char Block[4096];
  for (std::int64_t At = std::max<std::int64_t>(Offset, 0); At < FLimit;) {
    const size_t n = ReadAt(At, Block, sizeof Block);
    if (n == 0) break;
    const void* Hit = std::memchr(Block, EndChar, n);
    if (!Hit) {
      At += static_cast<std::int64_t>(n);
      continue;
    }
    std::int64_t Start = At + (static_cast<const char*>(Hit) - Block) + 1;
    if (!FLineFeedMode) {
      // A line feed right after the carriage return belongs to the same line end.
      char Next;
      if (ReadAt(Start, &Next, 1) == 1 && Next == '\n') ++Start;
    }
    return Start < FLimit ? Start : -1;
  }
  return -1;
}

void TCoordReader::SkipLine() {
  const char EndChar = static_cast<char>(LineEndChar());
  for (;;) {
    if (FPos == FEnd && !Fill()) return;
    const size_t n = static_cast<size_t>(FEnd - FPos);
    const char* Hit = static_cast<const char*>(std::memchr(FPos, EndChar, n));
    const char* Eof = static_cast<const char*>(std::memchr(FPos, 26, Hit ? Hit - FPos : n));
    if (Eof) {
      FPos = Eof;  // the input has ended; stay at the Ctrl-Z
      return;
    }
    if (!Hit) {
      FPos = FEnd;
      continue;
    }
    FPos = Hit + 1;
    if (!FLineFeedMode && Peek() == '\n') ++FPos;
    return;
  }
}

bool TCoordReader::ReadNumber(double& Value) {
  // Skip blanks and control characters, across lines; Ctrl-Z ends the input.
  for (;;) {
    while (FPos != FEnd && static_cast<unsigned char>(*FPos) <= 32 && *FPos != 26) ++FPos;
    if (FPos != FEnd || !Fill()) break;
  }
  if (FPos == FEnd || *FPos == 26) {
    Value = 0;
    return true;
  }
  constexpr int MaxToken = 64;
  if (FEnd - FPos > MaxToken) {
    // The whole token lies in the buffer: parse it in place.
    const char* Start = FPos;
    const char* Limit = FPos + MaxToken;
    while (FPos != Limit && static_cast<unsigned char>(*FPos) > 32) ++FPos;
    return ParseDecimal(Start, FPos, Value);
  }
  char Token[MaxToken];
  int Len = 0;
  for (int c = Peek(); c > 32 && Len < MaxToken; c = Peek()) {
    Token[Len++] = static_cast<char>(c);
    ++FPos;
  }
  return ParseDecimal(Token, Token + Len, Value);
}
