/*
 * Turns the fields of a binary file header into rows of name and text. ShowHeader starts the row
 * table afresh and passes each field through AddHeaderRow, so the rows stand in call order. On the
 * way, codes become names through CodeName, character fields become UTF-8 through HeaderChars, and
 * floating-point values go through the formatter the caller passes in. FormatGeneral has the
 * signature of such a formatter.
 */
#include "HeaderInfoCore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Utils.h"

// Codes count from 1 along the comma-separated list. With "Metres,Feet,US Survey Feet", code 2
// starts at offset 7, just past the first comma, and gives "Feet"; codes 0 and 4 match no name and
// give "(0)" and "(4)".
std::string CodeName(int Code, const std::string& NameList) {
  int Index = 1;
  size_t Start = 0;
  for (;;) {
    const size_t Comma = NameList.find(',', Start);
    // Tested before the loop gives up for want of a comma, so the last name can still match.
    if (Index == Code)
      return NameList.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start);
    if (Comma == std::string::npos) break;
    Start = Comma + 1;
    ++Index;
  }
  return "(" + std::to_string(Code) + ")";
}

std::string FormatGeneral(double Value) {
  if (Value == 0) return "0";  // also -0
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  // Fifteen significant digits, rounded once; the exponent is that of the rounded value.
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.14e", Value);
  // Never null: zero, NaN and the infinities have returned above, and %e writes an exponent for
  // every finite value.
  char* E = std::strchr(Buf, 'e');
  const int Exponent = std::atoi(E + 1);
  std::string Digits;  // the significant digits without the sign and the point
  for (const char* P = Buf; P != E; ++P)
    if (*P >= '0' && *P <= '9') Digits += *P;
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  const std::string Sign = Value < 0 ? "-" : "";
  const std::string& Sep = DecimalSeparator();
  // Plain notation covers exponents -5 to 14. 0.00001234 stays as it is, while 0.000001234 becomes
  // 1.234E-6. 999999999999999.9 rounds up to 1E15.
  if (Exponent >= 15 || Exponent < -5) {
    std::string M = Digits.substr(0, 1);
    if (Digits.size() > 1) M += Sep + Digits.substr(1);
    return Sign + M + "E" + std::to_string(Exponent);
  }
  if (Exponent < 0) return Sign + "0" + Sep + std::string(-Exponent - 1, '0') + Digits;
  const size_t Whole = static_cast<size_t>(Exponent) + 1;
  // Trailing zeros were stripped, so whole numbers get theirs back: 1200 has digits "12" and Whole
  // 4, hence two zeros.
  if (Digits.size() <= Whole) return Sign + Digits + std::string(Whole - Digits.size(), '0');
  return Sign + Digits.substr(0, Whole) + Sep + Digits.substr(Whole);
}

std::string HeaderChars(const char* Bytes, int Size) {
  // A name that fills its field has no terminator, so the search stops at Size.
  const void* Zero = std::memchr(Bytes, 0, static_cast<size_t>(Size));
  const int Length = Zero ? static_cast<int>(static_cast<const char*>(Zero) - Bytes) : Size;
  std::string Out;
  for (int i = 0; i < Length; ++i) {
    // Unsigned, because a plain char may be negative and would then pass the ASCII test.
    const auto C = static_cast<unsigned char>(Bytes[i]);
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else {
      // Bytes from 0x80 up are taken as Latin-1 and become two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
      Out += static_cast<char>(0xC0 | (C >> 6));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

void THeaderInfoCore::AddHeaderRow(const std::string& Name, const std::string& Value) {
  // Rows beyond the table's capacity are dropped silently.
  if (FRowCounter >= RowCount) return;
  FRows[FRowCounter++] = TRow{Name, Value};
}

void THeaderInfoCore::ShowHeader(const TKVXFileHeader& H, std::string (*Real)(double)) {
  static const std::string Units = "Metres,Feet,US Survey Feet";
  static const std::string Methods = "Linear";
  // Integers are passed by value: the record is packed.
  const auto Dec = [](std::int64_t V) { return std::to_string(V); };
  // A repeated call overwrites the earlier rows instead of appending to them.
  FRowCounter = 0;
  AddHeaderRow("FileMajorVersion", Dec(H.FileMajorVersion));
  AddHeaderRow("FileMinorVersion", Dec(H.FileMinorVersion));
  AddHeaderRow("FileSignature", HeaderChars(H.FileSignature, sizeof H.FileSignature));
  AddHeaderRow("DTMModelInternalName",
               HeaderChars(H.DTMModelInternalName, sizeof H.DTMModelInternalName));
  AddHeaderRow("CoordinateUnits", CodeName(H.CoordinateUnits, Units));
  AddHeaderRow("VertexValueUnits", CodeName(H.VertexValueUnits, Units));
  AddHeaderRow("InterpolationMethod", CodeName(H.InterpolationMethod, Methods));
  AddHeaderRow("NorthingOffsetValue", Real(H.NorthingOffsetValue));
  AddHeaderRow("EastingOffsetValue", Real(H.EastingOffsetValue));
  AddHeaderRow("MinimumNorthing", Real(H.MinimumNorthing));
  AddHeaderRow("MinimumEasting", Real(H.MinimumEasting));
  AddHeaderRow("MaximumNorthing", Real(H.MaximumNorthing));
  AddHeaderRow("MaximumEasting", Real(H.MaximumEasting));
  AddHeaderRow("VertexCoordinateSize", Dec(H.VertexCoordinateSize));
  AddHeaderRow("VertexValueSize", Dec(H.VertexValueSize));
  AddHeaderRow("VertexNumberSize", Dec(H.VertexNumberSize));
  AddHeaderRow("TriangleNumberSize", Dec(H.TriangleNumberSize));
  AddHeaderRow("StartOffsetOfVertices", Dec(H.StartOffsetOfVertices));
  AddHeaderRow("NumberOfVertices", Dec(H.NumberOfVertices));
  AddHeaderRow("VertexRecordSize", Dec(H.VertexRecordSize));
  AddHeaderRow("StartOffsetOfTriangles", Dec(H.StartOffsetOfTriangles));
  AddHeaderRow("NumberOfTriangles", Dec(H.NumberOfTriangles));
  AddHeaderRow("TriangleRecordSize", Dec(H.TriangleRecordSize));
  AddHeaderRow("StartOffsetOfEdgeList", Dec(H.StartOffsetOfEdgeList));
  AddHeaderRow("NumberOfEdgeRecords", Dec(H.NumberOfEdgeRecords));
  AddHeaderRow("EdgeRecordSize", Dec(H.EdgeRecordSize));
  AddHeaderRow("StartOffsetOfStartPoints", Dec(H.StartOffsetOfStartPoints));
  AddHeaderRow("NumberOfStartPoints", Dec(H.NumberOfStartPoints));
  AddHeaderRow("StartPointRecordSize", Dec(H.StartPointRecordSize));
}
