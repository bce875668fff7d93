/*
 * Picks a reader for an input by looking at its first bytes, and supplies the parts for turning
 * points and faces into a model. Points get consecutive numbers from TPointIds, SetUpMerge sizes
 * the merge index from their plan extents, and AddFace then merges three corners at a time into
 * vertices and adds the triangle. The vertex and triangle numbers AddFace yields are the ones
 * TDropReport keeps per point, and its Write turns them back into ids through TPointIds once the
 * vertex count is final. Numbers of points start at 0, those of vertices and triangles at 1, so 0
 * can mean none for the latter two.
 */
#include "Interchange.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "Baseobj.h"
#include "Converter.h"
#include "CoordReader.h"
#include "HeaderInfoCore.h"
#include "KVXModel.h"

namespace {

using interchange::IsBlank;

bool StartsWith(const char* P, const char* End, const char* Word) {
  // The length test comes first, so memcmp never reads past End when the text is shorter than
  // Word.
  const size_t N = std::strlen(Word);
  return static_cast<size_t>(End - P) >= N && std::memcmp(P, Word, N) == 0;
}

}  // namespace

TInputKind DetectInputKind(const char* Head, size_t Size) {
  const char* P = Head;
  const char* End = Head + Size;
  if (StartsWith(P, End, "\xEF\xBB\xBF")) P += 3;
  while (P < End && IsBlank(*P)) ++P;
  if (StartsWith(P, End, "<?xml") || StartsWith(P, End, "<LandXML")) return TInputKind::LandXML;
  // The keyword must end here: "MESH2D" alone or before a blank counts, while "MESH2DX" stays
  // corner text.
  if (StartsWith(P, End, "MESH2D") && (P + 6 == End || IsBlank(P[6]))) return TInputKind::Mesh2DM;
  return TInputKind::CornerText;
}

size_t TByteSource::Read(char* Buffer, size_t Count) {
  if (FFile == nullptr) {
    const size_t N = std::min(Count, FLeft);
    std::memcpy(Buffer, FData, N);
    FData += N;
    FLeft -= N;
    return N;
  }
  const size_t N = std::fread(Buffer, 1, Count, FFile);
  // A short block is handed over as it is; an error is raised only by a call that got no bytes at
  // all, which tells it from a plain end of file.
  if (N == 0 && std::ferror(FFile))
    throw EReadError(std::string("Read error: ") + std::strerror(errno));
  return N;
}

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromFile(const std::string& FileName,
                                                           std::ostream& Out,
                                                           const std::string& Surface) {
  struct stat St;
  // Owns the file, so it is closed after the model is built and also when a reader throws.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(OpenRegularForReading(FileName, &St),
                                                       &std::fclose);
  return BuildModelFromOpenFile(File.get(), FileName, Out, Surface);
}

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromOpenFile(std::FILE* File,
                                                               const std::string& InputName,
                                                               std::ostream& Out,
                                                               const std::string& Surface) {
  // Enough for a byte order mark, white space and the first keyword; read by offset so
  // that every reader starts at the beginning.
  char Head[256];
  // pread leaves the stream's own position alone, which matters because TByteSource reads on from
  // there. A failed read counts as zero bytes and so selects the corner text.
  const ssize_t N = ::pread(fileno(File), Head, sizeof Head, 0);
  const TInputKind Kind = DetectInputKind(Head, N > 0 ? static_cast<size_t>(N) : 0);
  if (Kind != TInputKind::LandXML && !Surface.empty()) {
    Out << "--surface applies to LandXML input only; " << InputName << " is not LandXML\n";
    return nullptr;
  }
  if (Kind == TInputKind::CornerText) {
    TCoordReader Reader(File);
    return BuildModelFromText(Reader, InputName, Out);
  }
  TByteSource Source(File);
  if (Kind == TInputKind::LandXML) return BuildModelFromLandXML(Source, InputName, Out, Surface);
  return BuildModelFromMesh2DM(Source, InputName, Out);
}

namespace interchange {

bool TPointIds::Add(std::int64_t Id) {
  // Only a strictly larger id stays in the list, where its index is its number. A repeat of the
  // last id also goes on to the map, whose emplace then detects it.
  if (FMap.empty() && (FSorted.empty() || Id > FSorted.back())) {
    FSorted.push_back(Id);
    ++FCount;
    return true;
  }
  if (FMap.empty()) {
    // The first id out of order: from here on, a hash map.
    FMap.reserve(FSorted.size() * 2);
    // Numbers given so far must survive the move: after 10 and 20, the id 15 finds 10 at 0 and 20
    // at 1 and itself becomes 2.
    for (size_t i = 0; i < FSorted.size(); ++i)
      FMap.emplace(FSorted[i], static_cast<std::int64_t>(i));
    // Swapping with a temporary gives the list's memory back, which clear() need not do. From here
    // on a non-empty FMap is what marks map mode in all three lookups.
    THugeVector<std::int64_t>().swap(FSorted);
  }
  if (!FMap.emplace(Id, static_cast<std::int64_t>(FCount)).second) return false;
  ++FCount;
  return true;
}

std::int64_t TPointIds::Find(std::int64_t Id) const {
  if (!FMap.empty()) {
    const auto It = FMap.find(Id);
    return It == FMap.end() ? -1 : It->second;
  }
  if (FSorted.empty()) return -1;
  // Ids numbered without gaps need no search.
  const std::int64_t First = FSorted.front();
  // A guess that is checked: with 100, 101, 102 the id 102 sits at index 2. With 100, 102, 103
  // index 2 holds 103, so the binary search below finds 102 at index 1.
  if (Id >= First && static_cast<std::uint64_t>(Id - First) < FSorted.size() &&
      FSorted[static_cast<size_t>(Id - First)] == Id)
    return Id - First;
  const auto It = std::lower_bound(FSorted.begin(), FSorted.end(), Id);
  return It != FSorted.end() && *It == Id ? It - FSorted.begin() : -1;
}

std::vector<std::int64_t> TPointIds::IdsOf(const std::vector<std::int64_t>& Numbers) const {
  std::vector<std::int64_t> Ids(Numbers.size());
  if (FMap.empty()) {
    for (size_t i = 0; i < Numbers.size(); ++i) Ids[i] = FSorted[static_cast<size_t>(Numbers[i])];
    return Ids;
  }
  // One pass over the map for the few numbers asked for.
  for (const auto& [Id, Number] : FMap)
    for (size_t i = 0; i < Numbers.size(); ++i)
      if (Numbers[i] == Number) Ids[i] = Id;
  return Ids;
}

namespace {
std::string Counted(long long N, const char* Word) {
  return std::to_string(N) + ' ' + Word + (N == 1 ? "" : "s");
}
// ", ..." after the ones shown when there were more.
std::string More(long long N) { return N > TDropReport::Shown ? ", ...\n" : "\n"; }
}  // namespace

void TDropReport::Write(std::ostream& Out, const TDropWords& Words, const TPointIds& Ids,
                        int Vertices) const {
  if (FDropped > 0) {
    Out << Counted(FDropped, "triangle") << " dropped as degenerate after merging: " << Words.Face
        << (FDropped == 1 ? "" : "s");
    for (size_t i = 0; i < FDroppedFaces.size(); ++i) Out << (i ? ", " : " ") << FDroppedFaces[i];
    Out << More(FDropped);
  }
  // Each vertex's first point in point order; a later point with that vertex was merged
  // into it.
  const size_t Points = Ids.Count();
  // One slot more than there are vertices, because vertex numbers start at 1. With vertices 1, 2,
  // 1, 0 for points 0 to 3, point 2 is reported as merged with point 0 and point 3 as unused.
  THugeVector<std::int64_t> FirstOf(static_cast<size_t>(Vertices) + 1, -1);
  long long Merged = 0, Unused = 0;
  std::vector<std::int64_t> MergedShown, UnusedShown;
  for (size_t p = 0; p < Points; ++p) {
    // The table may be shorter than the point count, when the last points were in no face, or
    // longer, since it grows by doubling. Missing entries read as unused and surplus ones are not
    // visited.
    const std::int32_t V = p < FVertexOf.size() ? FVertexOf[p] : 0;
    const auto P = static_cast<std::int64_t>(p);
    if (V == 0) {
      if (++Unused <= Shown) UnusedShown.push_back(P);
    } else if (FirstOf[static_cast<size_t>(V)] < 0) {
      // The count goes up for every merged point, but only the first few are kept, as pairs of
      // point and first point; the output loop below therefore steps by two.
      FirstOf[static_cast<size_t>(V)] = P;
    } else if (++Merged <= Shown) {
      MergedShown.insert(MergedShown.end(), {P, FirstOf[static_cast<size_t>(V)]});
    }
  }
  if (Merged > 0) {
    const std::vector<std::int64_t> Id = Ids.IdsOf(MergedShown);
    Out << Counted(Merged, Words.Point) << " merged with another within "
        << conv::CoincidenceTolerance << ':';
    for (size_t i = 0; i < Id.size(); i += 2)
      Out << (i ? ", " : " ") << Id[i] << " with " << Id[i + 1];
    Out << More(Merged);
  }
  if (Unused > 0) {
    const std::vector<std::int64_t> Id = Ids.IdsOf(UnusedShown);
    Out << Counted(Unused, Words.Point) << ' ' << Words.NotUsedWhen << " left out:";
    for (size_t i = 0; i < Id.size(); ++i) Out << (i ? ", " : " ") << Id[i];
    Out << More(Unused);
  }
}

std::string HeaderNameOfText(std::string_view Text) {
  std::string Name;
  const auto Byte = [&](size_t i) { return static_cast<unsigned char>(Text[i]); };
  const auto Continues = [&](size_t i) { return i < Text.size() && (Byte(i) & 0xC0) == 0x80; };
  // The limit is on characters produced, not bytes read, so a two-byte character takes one place.
  for (size_t i = 0; i < Text.size() && Name.size() < kvx::NameSize - 1;) {
    unsigned Code = Byte(i);
    size_t Length = 1;
    if (Code >= 0xC0 && Code < 0xF8) {
      // A lead byte: as many continuation bytes as it announces, if they are there.
      const size_t Want = Code < 0xE0 ? 2 : Code < 0xF0 ? 3 : 4;
      while (Length < Want && Continues(i + Length)) ++Length;
      if (Length == Want) {
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 2, 3 or 4 bytes. C3 A9 gives
        // 3, then 3 * 64 + 0x29 = 0xE9.
        Code &= 0x3Fu >> (Want - 1);
        for (size_t k = 1; k < Want; ++k) Code = Code << 6 | (Byte(i + k) & 0x3F);
      } else {
        // The loop above may have advanced over some continuation bytes; going back to 1 makes
        // each of them a character of its own instead of losing them.
        Length = 1;  // not UTF-8: the byte as Latin-1
      }
    }
    // A zero would end the name early; above 0xFF the header has no such character.
    Name += Code == 0 || Code > 0xFF ? '?' : static_cast<char>(Code);
    i += Length;
  }
  return Name;
}

void NameModel(conv::TKelvaneTINModel& Model, const std::string& Name, std::ostream& Out) {
  Model.ModelName = HeaderNameOfText(Name);
  const std::string Kept =
      HeaderChars(Model.ModelName.data(), static_cast<int>(Model.ModelName.size()));
  if (Kept != Name)
    Out << "Name \"" << Name << "\" kept as \"" << Kept << "\" (the model file holds "
        << kvx::NameSize - 1 << " Latin-1 characters)\n";
}

void SetUpMerge(conv::TKelvaneTINModel& Model, const conv::TPosition* Points, size_t Count,
                std::int64_t Faces) {
  double MinY = 1e99, MinX = 1e99, MaxY = -1e99, MaxX = -1e99;
  for (const conv::TPosition& P : std::span(Points, Count)) {
    MinY = std::min(MinY, P.Y);
    MaxY = std::max(MaxY, P.Y);
    MinX = std::min(MinX, P.X);
    MaxX = std::max(MaxX, P.X);
  }
  // As for the corner text: the index is sized for the corners to come.
  const double Corners = std::clamp(3.0 * static_cast<double>(Faces), 0.0, double{0x3FFFFFFF});
  Model.Vertices.SetUpIndex(static_cast<int>(Corners), conv::CoincidenceTolerance, MaxY, MaxX, MinY,
                            MinX);
}

int AddFace(conv::TKelvaneTINModel& Model, const conv::TPosition* Corners, std::int32_t* V) {
  Model.Vertices.AddVertices(Corners, 3, V);
  const int Before = Model.Triangles.Count();
  Model.Triangles.AddTriangle(V[0], V[1], V[2]);
  // Whether the triangle was taken shows only in the count, and the new count is its number. The
  // corners are merged before that, so V is filled even when the result is 0.
  return Model.Triangles.Count() > Before ? Model.Triangles.Count() : 0;
}

bool ParseInteger(const char* First, const char* Last, std::int64_t& Value) {
  bool Negative = false;
  if (First < Last && (*First == '+' || *First == '-')) Negative = *First++ == '-';
  // Eighteen digits stay below 10^18 and fit 64 bits, so the loop needs no overflow check. Leading
  // zeros count towards the limit, a lone sign fails, and Value is left untouched on failure.
  if (First == Last || Last - First > 18) return false;
  std::int64_t V = 0;
  for (; First < Last; ++First) {
    if (*First < '0' || *First > '9') return false;
    V = V * 10 + (*First - '0');
  }
  Value = Negative ? -V : V;
  return true;
}

int SplitFields(const char* P, const char* End, const char** First, const char** Last, int Max) {
  int N = 0;
  for (;;) {
    while (P < End && IsBlank(*P)) ++P;
    if (P == End) return N;
    // Tested after blanks are skipped, so trailing blanks do not count as a further field. "a b c
    // d" with Max 3 fills three fields and returns 4.
    if (N == Max) return Max + 1;
    // Fields are pointers into the caller's text, not copies, and are valid only as long as that
    // text is.
    First[N] = P;
    while (P < End && !IsBlank(*P)) ++P;
    Last[N++] = P;
  }
}

}  // namespace interchange
