// Feeds arbitrary text through both reading passes, the model builder and the writer.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "Converter.h"
#include "CoordReader.h"
#include "KVXModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, size_t Size) {
  TCoordReader Reader(reinterpret_cast<const char*>(Data), Size);
  std::ostringstream Out;
  try {
    auto Model = BuildModelFromText(Reader, "fuzz.txt", Out);
    if (Model) {
      TMemoryStream S;
      Model->SaveToStream(S);
      if (S.Size() != Model->FileSize()) __builtin_trap();
    } else if (Out.str().empty()) {
      __builtin_trap();  // every refusal must say why
    }
  } catch (const Exception&) {
    // A clear error is an acceptable outcome.
  }
  return 0;
}
