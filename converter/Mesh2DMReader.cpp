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

// Node holds the ids as written in the file, not positions in FNodes; Run looks them up after the
// last line. Line is kept so that an unknown node can still be reported at its element.
struct TElement {
  std::int64_t Node[3];
  std::int64_t Line;
  std::int64_t Id;
};

// An element card of another shape: E, a digit, then letters (E4Q, E6T, E2L...).
bool IsOtherElement(const char* First, const char* Last) {
  // E3T passes this test too, so ReadLine must try its own E3T branch first. E10X fails, since the
  // third character must already be a letter.
  if (Last - First < 3 || First[0] != 'E' || First[1] < '0' || First[1] > '9') return false;
  return std::all_of(First + 2, Last, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// One object serves one Run: the line count, nodes and elements build up in the fields and are not
// reset.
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

  // Only a reference is held, so the name must outlive the reader.
  const std::string& FName;
  std::ostream& FOut;
  std::int64_t FLine = 0;
  // A node's position here is the number FIds.Find gives for its id, so both must grow together.
  std::vector<TPosition> FNodes;
  interchange::TPointIds FIds;
  std::vector<TElement> FElements;
  std::vector<std::pair<std::string, long long>> FOthers;  // in order of first appearance
  std::string FMeshName;
  // A flag of its own, because an empty first name also counts and keeps later MESHNAME cards out.
  bool FNamed = false;
};

bool TMesh2DMReader::ReadLine(const char* P, const char* End) {
  const char* First[MostFields];
  const char* Last[MostFields];
  const int N = std::min(interchange::SplitFields(P, End, First, Last, MostFields), MostFields);
  if (FLine == 1) {
    // The N test comes first because First[0] is unset on a blank line. A blank first line is
    // therefore refused, while later ones are skipped.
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
    // Ok in the loop condition stops at the first bad number, so V is used only when all three
    // were parsed.
    for (int k = 0; Ok && k < 3; ++k) Ok = ParseDecimal(First[2 + k], Last[2 + k], V[k]);
    if (!Ok) return Fail("expected ND id x y z");
    if (!FIds.Add(Id)) return Fail("node " + std::to_string(Id) + " is defined twice");
    // The card gives x before y, but the position takes y first: ND 7 10 20 5 is stored as 20, 10,
    // 5.
    FNodes.push_back(TPosition{V[1], V[0], V[2]});
  } else if (Card == "E3T") {
    TElement E{{0, 0, 0}, FLine, 0};
    bool Ok = N >= 5 && ParseInteger(First[1], Last[1], E.Id);
    for (int k = 0; Ok && k < 3; ++k) Ok = ParseInteger(First[2 + k], Last[2 + k], E.Node[k]);
    if (!Ok) return Fail("expected E3T id n1 n2 n3");
    FElements.push_back(E);
  } else if (IsOtherElement(First[0], Last[0])) {
    auto It = std::find_if(FOthers.begin(), FOthers.end(),
                           [&](const auto& O) { return O.first == Card; });
    if (It == FOthers.end()) It = FOthers.insert(FOthers.end(), {Card, 0});
    ++It->second;
  } else if (Card == "MESHNAME" && !FNamed) {
    // The rest of the line, without the quotes around it: the name may hold blanks.
    const char* From = Last[0];
    const char* To = End;
    while (From < To && interchange::IsBlank(*From)) ++From;
    while (To > From && interchange::IsBlank(To[-1])) --To;
    // Quotes go only as a pair: "Old Mill" in quotes loses both, while a lone quote stays in the
    // name.
    if (To - From >= 2 && *From == '"' && To[-1] == '"') ++From, --To;
    FMeshName.assign(From, To);
    FNamed = true;
  }
  // Other cards (NS, NUM_MATERIALS_PER_ELEM, BEGPARAMDEF...) carry nothing the
  // model holds.
  return true;
}

std::unique_ptr<conv::TKelvaneTINModel> TMesh2DMReader::Run(TByteSource& Source) {
  // At most LongestItem bytes are carried over between reads, so each read has room for a whole
  // block. A read with no room would return 0 and pass for the end of the input.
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
      // Without a newline the rest waits for the next read, unless the input has ended: then it is
      // the last line. A text ending in a newline leaves P at End and adds no empty line.
      if (!Stop && !(Ended && P < End)) break;
      if (!Stop) Stop = End;
      ++FLine;
      if (static_cast<size_t>(Stop - P) > LongestItem) return Refuse("line too long");
      if (!ReadLine(P, Stop)) return nullptr;
      P = Stop < End ? Stop + 1 : End;
    }
    Held = static_cast<size_t>(End - P);
    // This keeps the carried part within the room set aside in Buffer. The unfinished line has not
    // been counted yet, hence the increment.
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
  interchange::NameModel(*Model, FMeshName, FOut);
  interchange::SetUpMerge(*Model, FNodes, static_cast<std::int64_t>(FElements.size()));
  interchange::TDropReport Drops;
  Drops.SetPoints(FNodes.size());
  for (const TElement& E : FElements) {
    TPosition Corner[3];
    std::int64_t At[3];
    for (int k = 0; k < 3; ++k) {
      At[k] = FIds.Find(E.Node[k]);
      if (At[k] < 0) {
        // FLine stands at the end of the text by now; Fail prints it, so it is set back to the
        // element's own line.
        FLine = E.Line;
        return Refuse("element names node " + std::to_string(E.Node[k]) + ", which does not exist");
      }
      Corner[k] = FNodes[static_cast<size_t>(At[k])];
    }
    std::int32_t Vertex[3];
    const int Triangle = interchange::AddFace(*Model, Corner, Vertex);
    Drops.Face(E.Id, At, Vertex, Triangle);
  }
  // Swapping with an empty vector gives the memory back, which clear would not, before the model
  // is finished.
  std::vector<TElement>().swap(FElements);
  std::vector<TPosition>().swap(FNodes);
  Model->Vertices.ReleaseIndex();
  // This needs the vertex count, so it must come before the model is moved away.
  Drops.Write(FOut, {"element", "node", "that no triangle uses"}, FIds, Model->Vertices.Count());
  return FinishModel(std::move(Model), FName, FOut);
}

}  // namespace

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromMesh2DM(TByteSource& Source,
                                                              const std::string& InputName,
                                                              std::ostream& Out) {
  return TMesh2DMReader(InputName, Out).Run(Source);
}
