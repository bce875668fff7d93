// The 2DM reader: lines are read in blocks; nodes are kept with their ids, triangles as
// node ids, and the triangles go to the merge once every node is known (elements may
// come before their nodes).
#include <algorithm>
#include <cstring>
#include <vector>

#include "Converter.h"
#include "CoordReader.h"
#include "Interchange.h"
#include "KVXModel.h"

namespace {

using conv::TPosition;
using interchange::ParseInteger;

using interchange::LongestItem;
// Fields beyond these carry nothing the model holds.
constexpr int MostFields = 8;

struct TElement {
  std::int64_t Node[3];
  std::int64_t Line;
};

// An element card of another shape: E, a digit, then letters (E4Q, E6T, E2L...).
bool IsOtherElement(const char* First, const char* Last) {
  if (Last - First < 3 || First[0] != 'E' || First[1] < '0' || First[1] > '9') return false;
  return std::all_of(First + 2, Last, [](char c) { return c >= 'A' && c <= 'Z'; });
}

class TMesh2DMReader {
 public:
  TMesh2DMReader(const std::string& InputName, std::ostream& Out) : FName(InputName), FOut(Out) {}
  std::unique_ptr<conv::TKelvaneTINModel> Run(TByteSource& Source);

 private:
  // False after printing the line's error.
  bool ReadLine(const char* P, const char* End);
  bool Fail(const std::string& What) {
    FOut << FName << " line " << FLine << ": " << What << '\n';
    return false;
  }
  std::nullptr_t Refuse(const std::string& What) {
    Fail(What);
    return nullptr;
  }

  const std::string& FName;
  std::ostream& FOut;
  std::int64_t FLine = 0;
  std::vector<TPosition> FNodes;
  interchange::TPointIds FIds;
  std::vector<TElement> FElements;
  std::vector<std::pair<std::string, long long>> FOthers;  // in order of first appearance
};

bool TMesh2DMReader::ReadLine(const char* P, const char* End) {
  const char* First[MostFields];
  const char* Last[MostFields];
  const int N = std::min(interchange::SplitFields(P, End, First, Last, MostFields), MostFields);
  if (FLine == 1) {
    if (N == 0 || std::string(First[0], Last[0]) != "MESH2D")
      return Fail("expected MESH2D as the first keyword");
    return true;
  }
  if (N == 0) return true;
  const std::string Card(First[0], Last[0]);
  if (Card == "ND") {
    std::int64_t Id;
    double V[3];
    bool Ok = N >= 5 && ParseInteger(First[1], Last[1], Id);
    for (int k = 0; Ok && k < 3; ++k) Ok = ParseDecimal(First[2 + k], Last[2 + k], V[k]);
    if (!Ok) return Fail("expected ND id x y z");
    if (!FIds.Add(Id)) return Fail("node " + std::to_string(Id) + " is defined twice");
    FNodes.push_back(TPosition{V[1], V[0], V[2]});
  } else if (Card == "E3T") {
    TElement E{{0, 0, 0}, FLine};
    std::int64_t Id;
    bool Ok = N >= 5 && ParseInteger(First[1], Last[1], Id);
    for (int k = 0; Ok && k < 3; ++k) Ok = ParseInteger(First[2 + k], Last[2 + k], E.Node[k]);
    if (!Ok) return Fail("expected E3T id n1 n2 n3");
    FElements.push_back(E);
  } else if (IsOtherElement(First[0], Last[0])) {
    auto It = std::find_if(FOthers.begin(), FOthers.end(),
                           [&](const auto& O) { return O.first == Card; });
    if (It == FOthers.end()) It = FOthers.insert(FOthers.end(), {Card, 0});
    ++It->second;
  }
  // Other cards (NS, MESHNAME, NUM_MATERIALS_PER_ELEM, BEGPARAMDEF...) carry nothing the
  // model holds.
  return true;
}

std::unique_ptr<conv::TKelvaneTINModel> TMesh2DMReader::Run(TByteSource& Source) {
  std::vector<char> Buffer(Source.BlockSize(interchange::ReadBlock) + LongestItem + 1);
  size_t Held = 0;
  bool Ended = false;
  bool First = true;
  while (!Ended) {
    const size_t N = Source.Read(Buffer.data() + Held, Buffer.size() - Held);
    Ended = N == 0;
    const char* P = Buffer.data();
    const char* End = P + Held + N;
    if (First && End - P >= 3 && std::memcmp(P, "\xEF\xBB\xBF", 3) == 0) P += 3;
    First = false;
    for (;;) {
      const char* Stop =
          static_cast<const char*>(std::memchr(P, '\n', static_cast<size_t>(End - P)));
      if (!Stop && !(Ended && P < End)) break;
      if (!Stop) Stop = End;
      ++FLine;
      if (static_cast<size_t>(Stop - P) > LongestItem) return Refuse("line too long");
      if (!ReadLine(P, Stop)) return nullptr;
      P = Stop < End ? Stop + 1 : End;
    }
    Held = static_cast<size_t>(End - P);
    if (Held > LongestItem) {
      ++FLine;
      return Refuse("line too long");
    }
    std::memmove(Buffer.data(), P, Held);
  }
  if (FLine == 0) {
    FLine = 1;
    return Refuse("expected MESH2D as the first keyword");
  }

  for (const auto& [Card, Count] : FOthers)
    FOut << Count << ' ' << Card << " element" << (Count == 1 ? "" : "s")
         << " not read: only triangles are\n";
  auto Model = std::make_unique<conv::TKelvaneTINModel>();
  interchange::SetUpMerge(*Model, FNodes, static_cast<std::int64_t>(FElements.size()));
  for (const TElement& E : FElements) {
    TPosition Corner[3];
    for (int k = 0; k < 3; ++k) {
      const std::int64_t At = FIds.Find(E.Node[k]);
      if (At < 0) {
        FLine = E.Line;
        return Refuse("element names node " + std::to_string(E.Node[k]) + ", which does not exist");
      }
      Corner[k] = FNodes[static_cast<size_t>(At)];
    }
    interchange::AddFace(*Model, Corner);
  }
  std::vector<TElement>().swap(FElements);
  std::vector<TPosition>().swap(FNodes);
  Model->Vertices.ReleaseIndex();
  return FinishModel(std::move(Model), FName, FOut);
}

}  // namespace

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromMesh2DM(TByteSource& Source,
                                                              const std::string& InputName,
                                                              std::ostream& Out) {
  return TMesh2DMReader(InputName, Out).Run(Source);
}
