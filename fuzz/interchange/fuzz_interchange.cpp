// Feeds arbitrary bytes to the LandXML or 2DM reader (by the input's first byte, so that
// either grammar can be reached from any seed), then the builder and the writer.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Interchange.h"
#include "KVXModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const char* Text = reinterpret_cast<const char*>(Data) + 1;
  TByteSource Source(Text, Size - 1);
  std::ostringstream Out;
  try {
    auto Model = Data[0] & 1
                     ? BuildModelFromMesh2DM(Source, "fuzz.2dm", Out)
                     : BuildModelFromLandXML(Source, "fuzz.xml", Out, Data[0] & 2 ? "two" : "");
    if (Model) {
      TMemoryStream S;
      Model->SaveToStream(S);
      if (S.Size() != Model->FileSize()) __builtin_trap();
    } else if (Out.str().empty()) {
      __builtin_trap();  // every refusal must say why
    }
  } catch (const Exception&) {
    // A clear error (a model too large for the format, values not finite) is fine.
  }
  return 0;
}
