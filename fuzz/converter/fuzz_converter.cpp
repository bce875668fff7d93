// Feeds arbitrary text through both reading passes, the model builder and the writer.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Converter.h"
#include "CoordReader.h"
#include "KVXModel.h"

namespace {
// What a conversion printed and wrote, reading the text in pieces of PieceLength.
std::string Convert(const std::uint8_t* Data, size_t Size, std::int64_t PieceLength) {
  TCoordReader Reader(reinterpret_cast<const char*>(Data), Size);
  std::ostringstream Out;
  try {
    auto Model = BuildModelFromText(Reader, "fuzz.txt", Out, PieceLength);
    if (Model) {
      TMemoryStream S;
      Model->SaveToStream(S);
      if (S.Size() != Model->FileSize()) __builtin_trap();
      Out.write(reinterpret_cast<const char*>(S.Bytes().data()),
                static_cast<std::streamsize>(S.Bytes().size()));
    } else if (Out.str().empty()) {
      __builtin_trap();  // every refusal must say why
    }
  } catch (const Exception& E) {
    // A clear error is an acceptable outcome.
    Out << E.what();
  }
  return Out.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, size_t Size) {
  const std::string Whole = Convert(Data, Size, 0);
  // Reading in pieces (as large texts are) must change nothing.
  if (Size > 1 && Convert(Data, Size, static_cast<std::int64_t>(Size / 3 + 1)) != Whole)
    __builtin_trap();
  return 0;
}
