#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <random>

#include "HealthRules.h"
#include "KVXFixture.h"
#include "TINModel.h"
#include "TriSides.h"

namespace {
// What the reader must give for a value written with the given width around Offset.
double Stored(double V, double Offset, int Width) {
  const double Rel = V - Offset;
  return (Width == 4 ? static_cast<double>(static_cast<float>(Rel)) : Rel) + Offset;
}

void Load(TKelvaneTINModel& M, const std::vector<std::uint8_t>& Bytes, int Position = 0) {
  TMemoryStream S(Bytes.data(), Bytes.size());
  S.SetPosition(Position);
  M.LoadFromStream(S);
}

// The message of the exception the load raises, or "" when it loads.
std::string LoadError(TKelvaneTINModel& M, const std::vector<std::uint8_t>& Bytes) {
  try {
    Load(M, Bytes);
  } catch (const Exception& E) {
    return E.what();
  }
  return "";
}

// The model holds exactly what the fixture describes.
void ExpectModel(const TKelvaneTINModel& M, const TFixture& F) {
  ASSERT_EQ(M.Vertices().Count(), static_cast<int>(F.Vertices.size()));
  for (int i = 0; i < M.Vertices().Count(); ++i) {
    const TTriVertex* V = M.Vertices().Vertex(i);
    EXPECT_STREQ(V->ClassName(), "TKVXVertex");
    EXPECT_EQ(V->Number, i + 1);
    EXPECT_EQ(V->X, Stored(F.Vertices[i].X, F.OffsetE, F.CoordWidth));
    EXPECT_EQ(V->Y, Stored(F.Vertices[i].Y, F.OffsetN, F.CoordWidth));
    EXPECT_EQ(V->Z, Stored(F.Vertices[i].Z, 0, F.ValueWidth));
  }
  ASSERT_EQ(M.Triangles().Count(), static_cast<int>(F.Triangles.size()));
  for (int i = 0; i < M.Triangles().Count(); ++i) {
    const TTriangle* T = M.Triangles().Triangle(i);
    EXPECT_STREQ(T->ClassName(), "TKVXTriangle");
    EXPECT_EQ(T->Number, i + 1);
    for (int K = 1; K <= 3; ++K) {
      EXPECT_EQ(T->Vertex(K), M.Vertices().Vertex(F.Triangles[i][K - 1] - 1));
      const int N = F.Triangles[i][K + 2];
      EXPECT_EQ(T->Neighbour(K), N == -1 ? nullptr : M.Triangles().Triangle(N - 1));
    }
  }
  ASSERT_EQ(M.Edges().Count(), static_cast<int>(F.Edges.size()));
  for (int i = 0; i < M.Edges().Count(); ++i)
    EXPECT_EQ(M.Edges().Edge(i), M.Triangles().Triangle(F.Edges[i] - 1));
  ASSERT_EQ(M.StartPoints().Count(), static_cast<int>(F.StartPoints.size()));
  for (int i = 0; i < M.StartPoints().Count(); ++i) {
    const TKVXStartPoint* S = M.StartPoints().StartPoint(i);
    EXPECT_EQ(S->X, Stored(F.StartPoints[i].X, F.OffsetE, F.CoordWidth));
    EXPECT_EQ(S->Y, Stored(F.StartPoints[i].Y, F.OffsetN, F.CoordWidth));
    EXPECT_EQ(S->Triangle, M.Triangles().Triangle(F.StartPoints[i].Triangle - 1));
  }
  EXPECT_EQ(M.ModelName(), F.Name);
}

// Everything a refused or failed load must leave alone.
struct TSnapshot {
  explicit TSnapshot(const TKelvaneTINModel& M)
      : Header(M.Header()),
        Name(M.ModelName()),
        Vertices(M.Vertices().Count()),
        Triangles(M.Triangles().Count()),
        Edges(M.Edges().Count()),
        Starts(M.StartPoints().Count()),
        First(M.Triangles().Count() ? M.Triangles().Triangle(0) : nullptr) {}
  void ExpectSame(const TKelvaneTINModel& M) const {
    EXPECT_EQ(std::memcmp(&Header, &M.Header(), sizeof Header), 0);
    EXPECT_EQ(M.ModelName(), Name);
    EXPECT_EQ(M.Vertices().Count(), Vertices);
    EXPECT_EQ(M.Triangles().Count(), Triangles);
    EXPECT_EQ(M.Edges().Count(), Edges);
    EXPECT_EQ(M.StartPoints().Count(), Starts);
    if (First) {
      // The same triangle object, still whole, and still found by the search.
      EXPECT_EQ(M.Triangles().Triangle(0), First);
      ASSERT_NE(First->Vertex(3), nullptr);
      double Z = 0;
      EXPECT_EQ(M.FindTriangle(500015, 4000005, Z), First);
      EXPECT_EQ(M.Edges().Edge(0), First);
    }
  }
  TKVXFileHeader Header;
  std::string Name;
  int Vertices, Triangles, Edges, Starts;
  const TTriangle* First;
};

// Each case's change to the square's bytes is refused with the case's message and leaves
// the model as the square left it.
template <class TCases, class TChange>
void ExpectEachRefused(const TCases& Cases, TChange Change) {
  TKelvaneTINModel M;
  Load(M, TFixture::Square().Bytes());
  const TSnapshot Before(M);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Bytes = TFixture::Square().Bytes();
    Change(C, Bytes);
    EXPECT_EQ(LoadError(M, Bytes), C.Message);
    Before.ExpectSame(M);
  }
}
}  // namespace

TEST(TINModel, CreatedEmpty) {
  TKelvaneTINModel M;
  EXPECT_STREQ(M.Vertices().ClassName(), "TKVXVertices");
  EXPECT_STREQ(M.Triangles().ClassName(), "TKVXTriangles");
  EXPECT_EQ(M.Vertices().Count(), 0);
  EXPECT_EQ(M.ModelName(), "");
  const TKVXFileHeader Zero{};
  EXPECT_EQ(std::memcmp(&M.Header(), &Zero, sizeof Zero), 0);
}

TEST(TINModel, LoadsHandMadeFiles) {
  struct Variant {
    const char* Name;
    void (*Change)(TFixture&);
  };
  const Variant Variants[] = {
      {"8-byte reals, 4-byte numbers", [](TFixture&) {}},
      {"4-byte reals, 2-byte numbers",
       [](TFixture& F) {
         F.CoordWidth = F.ValueWidth = 4;
         F.VNumWidth = F.TNumWidth = 2;
         // Values that binary32 does not hold exactly.
         F.Vertices[1].X = 500020.123456789;
         F.Vertices[2].Z = 103.1;
       }},
      {"mixed widths",
       [](TFixture& F) {
         F.CoordWidth = 4;
         F.TNumWidth = 2;
         F.StartPoints[0].X = 500013.3;
       }},
      {"a width other than 4 or 2 means 8 or 4",
       [](TFixture& F) {
         F.CoordWidth = 7;
         F.ValueWidth = 0;
         F.VNumWidth = 3;
         F.TNumWidth = 9;
       }},
      {"records longer than their fields",
       [](TFixture& F) {
         F.Padding = {12, 3, 5, 1};
       }},
      {"sections in another order",
       [](TFixture& F) {
         F.Order = {3, 2, 1, 0};
       }},
      {"a neighbour with a higher number, first",
       [](TFixture& F) { F.Triangles[0] = {1, 2, 3, 2, -1, -1}; }},
      {"no edges and no start points",
       [](TFixture& F) {
         F.Edges.clear();
         F.StartPoints.clear();
       }},
      {"a 32-character name without terminator",
       [](TFixture& F) { F.Name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"; }},
      {"the model behind other bytes", [](TFixture& F) { F.Prefix = 37; }},
  };
  for (const Variant& V : Variants) {
    SCOPED_TRACE(V.Name);
    TFixture F = TFixture::Square();
    V.Change(F);
    TKVXFileHeader H;
    const auto Bytes = F.Bytes(&H);
    TKelvaneTINModel M;
    Load(M, Bytes, F.Prefix);
    ExpectModel(M, F);
    EXPECT_EQ(std::memcmp(&M.Header(), &H, sizeof H), 0);
  }
}

TEST(TINModel, LoadedModelIsSearchableAndHealthy) {
  const TFixture F = TFixture::Square();
  const auto Bytes = F.Bytes();
  const std::string File = (std::filesystem::temp_directory_path() / "kvx-model-test.kvx").string();
  {
    TFileStream Out(File, TFileStream::fmCreate);
    Out.WriteBuffer(Bytes.data(), Bytes.size());
    Out.Close();
  }
  TKelvaneTINModel FromFile, FromStream;
  FromFile.LoadFromFile(File);
  TFileStream In(File, TFileStream::fmOpenRead);
  FromStream.LoadFromStream(In);  // not a memory stream: read into memory first
  std::filesystem::remove(File);
  for (const TKelvaneTINModel* M : {&FromFile, &FromStream}) {
    ExpectModel(*M, F);
    double Z = 0;
    EXPECT_EQ(M->FindTriangle(500015, 4000005, Z), M->Triangles().Triangle(0));
    EXPECT_DOUBLE_EQ(Z, M->Triangles().Triangle(0)->HeightAt(500015, 4000005));
    THealthCheckRows R;
    EXPECT_EQ(CheckModel(M->Header(), *M, R), 0);
  }
}

TEST(TINModel, RefusedFilesLeaveTheModelAlone) {
  struct Case {
    const char* Name;
    void (*Change)(std::vector<std::uint8_t>&);
    const char* Message;
  };
  const char* NotAModel = "File is not a Kelvane TIN Model.";
  const char* WrongVersion = "Unable to read this version of Kelvane TIN Model file.";
  const Case Cases[] = {
      {"byte 18 of the signature", [](auto& B) { B[18] = 'X'; }, NotAModel},
      {"a letter of the signature", [](auto& B) { B[2] = 'k'; }, NotAModel},
      {"version 1.1", [](auto& B) { B[1] = 1; }, WrongVersion},
      {"version 2.0", [](auto& B) { B[0] = 2; }, WrongVersion},
      {"version 0.0", [](auto& B) { B[0] = 0; }, WrongVersion},
      {"signature and version", [](auto& B) { B[0] = 2, B[5] = '?'; }, NotAModel},
      {"148 bytes", [](auto& B) { B.resize(148); }, "Stream read error"},
      {"empty", [](auto& B) { B.clear(); }, "Stream read error"},
      {"a text file", [](auto& B) { B.assign(300, 'x'); }, NotAModel},
  };
  ExpectEachRefused(Cases, [](const Case& C, auto& Bytes) { C.Change(Bytes); });
  // Bytes 19 to 21 of the signature are not examined.
  TKelvaneTINModel M;
  auto Bytes = TFixture::Square().Bytes();
  Bytes[19] = Bytes[20] = Bytes[21] = 'Z';
  EXPECT_EQ(LoadError(M, Bytes), "");
}

TEST(TINModel, BrokenSectionsLeaveTheModelAlone) {
  TKVXFileHeader H;
  TFixture::Square().Bytes(&H);
  const size_t Tri = static_cast<size_t>(H.StartOffsetOfTriangles);
  const size_t Edge = static_cast<size_t>(H.StartOffsetOfEdgeList);
  const size_t Start = static_cast<size_t>(H.StartOffsetOfStartPoints);
  const std::string Vertices = "List index out of bounds (TKVXVertices)";
  const std::string Triangles = "List index out of bounds (TKVXTriangles)";
  const std::string ReadError = "Stream read error";
  struct Case {
    const char* Name;
    size_t Offset;
    std::int64_t Value;
    int Bytes;  // 2 or 4
    std::string Message;
  };
  const Case Cases[] = {
      {"corner vertex 0", Tri, 0, 4, Vertices},
      {"corner vertex above the count", Tri + 4, 5, 4, Vertices},
      {"corner vertex -1", Tri + 8, -1, 4, Vertices},
      {"corner vertex most negative", Tri, INT32_MIN, 4, Vertices},
      {"neighbour 0", Tri + 12, 0, 4, Triangles},
      {"neighbour above the count", Tri + 16, 3, 4, Triangles},
      {"edge -1", Edge, -1, 4, Triangles},
      {"edge above the count", Edge + 4, 3, 4, Triangles},
      {"start point triangle 0", Start + 16, 0, 4, Triangles},
      {"negative vertex count", 113, -1, 4, Vertices},
      {"negative triangle count", 123, -5, 4, Triangles},
      {"negative edge count", 133, -1, 4, "List index out of bounds (TKVXEdges)"},
      {"negative start point count", 143, -1, 4, "List index out of bounds (TKVXStartPoints)"},
      {"100 million triangles", 123, 100000000, 4, ReadError},
      {"the largest vertex count", 113, INT32_MAX, 4, ReadError},
      {"edges at the end of the file", 129, 341, 4, ReadError},
      {"edges before the start", 129, -4, 4, ReadError},
      {"vertex records of size 0, many", 113, 1000, 4, ReadError},
      {"vertex records running back before the start", 117, -200, 2, ReadError},
      {"triangle records overlapping, beyond the end", 127, 100, 2, ReadError},
  };
  ASSERT_EQ(TFixture::Square().Bytes().size(), 341u);
  TKelvaneTINModel M;
  Load(M, TFixture::Square().Bytes());
  const TSnapshot Before(M);
  rusage Usage;
  getrusage(RUSAGE_SELF, &Usage);
  const long PeakBefore = Usage.ru_maxrss;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Bytes = TFixture::Square().Bytes();
    if (C.Bytes == 2)
      Patch(Bytes, C.Offset, static_cast<std::int16_t>(C.Value));
    else
      Patch(Bytes, C.Offset, static_cast<std::int32_t>(C.Value));
    if (std::string(C.Name).find("size 0") != std::string::npos) Patch<std::int16_t>(Bytes, 117, 0);
    EXPECT_EQ(LoadError(M, Bytes), C.Message);
    Before.ExpectSame(M);
  }
  // No count from the file made the loader allocate what the file cannot back.
  getrusage(RUSAGE_SELF, &Usage);
  EXPECT_LT(Usage.ru_maxrss - PeakBefore, 64 * 1024);  // kilobytes
}

TEST(TINModel, SectionsSharingBytesAreRefused) {
  // The square's layout: header 0..149, vertices 149..245 (4 x 24), triangles 245..293
  // (2 x 24), edges 293..301 (2 x 4), start points 301..341 (2 x 20).
  struct TLayout {
    std::int32_t Start, Count;
    std::int16_t RecordSize;
  };
  const size_t At[4] = {offsetof(TKVXFileHeader, StartOffsetOfVertices),
                        offsetof(TKVXFileHeader, StartOffsetOfTriangles),
                        offsetof(TKVXFileHeader, StartOffsetOfEdgeList),
                        offsetof(TKVXFileHeader, StartOffsetOfStartPoints)};
  const std::string Overlap = "Sections of the file overlap.";
  struct Case {
    const char* Name;
    int Section;  // 0 vertices, 1 triangles, 2 edges, 3 start points
    TLayout Layout;
    std::string Message;
  };
  const Case Cases[] = {
      {"triangles starting inside the vertices", 1, {221, 2, 24}, Overlap},
      {"vertices running on into the triangles", 0, {149, 5, 24}, Overlap},
      {"vertex records one byte longer", 0, {149, 4, 25}, Overlap},
      {"vertex records of size 0 claiming five records", 0, {149, 5, 0}, Overlap},
      {"edges on the header", 2, {140, 2, 4}, Overlap},
      {"edges on the first header byte", 2, {0, 2, 4}, Overlap},
      {"edges identical with the triangles", 2, {245, 2, 24}, Overlap},
      {"start points identical with the edges", 3, {293, 2, 4}, Overlap},
      {"vertex records running back into the header", 0, {197, 4, -24}, Overlap},
      {"start points past the end", 3, {330, 2, 20}, "Stream read error"},
  };
  ASSERT_EQ(TFixture::Square().Bytes().size(), 341u);
  ExpectEachRefused(Cases, [&](const Case& C, auto& Bytes) {
    Patch(Bytes, At[C.Section], C.Layout.Start);
    Patch(Bytes, At[C.Section] + 4, C.Layout.Count);
    Patch(Bytes, At[C.Section] + 8, C.Layout.RecordSize);
  });
  TKelvaneTINModel M;
  // Behind other bytes the header is where the stream stood, not at 0: bytes before it
  // may hold a section, the header's own may not.
  TFixture F = TFixture::Square();
  F.Prefix = 200;
  const auto Behind = F.Bytes();
  auto Bytes = Behind;
  std::copy_n(Bytes.begin() + 200 + 293, 8, Bytes.begin());  // edges in the leading bytes
  Patch<std::int32_t>(Bytes, 200 + At[2], 0);
  Load(M, Bytes, 200);
  EXPECT_EQ(M.Edges().Count(), 2);
  Bytes = Behind;
  Patch<std::int32_t>(Bytes, 200 + At[2], 200 + 100);
  TMemoryStream S(Bytes.data(), Bytes.size());
  S.SetPosition(200);
  EXPECT_THROW(M.LoadFromStream(S), EKVXReadError);
  // Records running backwards, each on bytes of its own, still load.
  Bytes = TFixture::Square().Bytes();
  Patch<std::int32_t>(Bytes, At[0], 149 + 3 * 24);
  Patch<std::int16_t>(Bytes, At[0] + 8, -24);
  Load(M, Bytes);
  EXPECT_EQ(M.Vertices().Vertex(0)->X, 500000);  // the last record first
  EXPECT_EQ(M.Vertices().Vertex(3)->X, 500000);
  EXPECT_EQ(M.Vertices().Vertex(1)->Y, 4000020);
}

TEST(TINModel, OneRegionServingEverySectionIsRefusedCheaply) {
  // 8 MB of bytes that decode as valid numbers for every section: read four times over,
  // they were 700 thousand vertices and triangles, 4 million edges and 800 thousand
  // start points, held at once, and memory ran to twenty times the file.
  constexpr std::int32_t Data = 8 << 20;
  std::vector<std::uint8_t> Bytes(kvx::HeaderSize + Data, 0x01);  // 0x0101: number 257
  TKVXFileHeader H{};
  H.FileMajorVersion = 1;
  std::memcpy(H.FileSignature, kvx::Signature, sizeof H.FileSignature);
  H.VertexCoordinateSize = H.VertexValueSize = 4;
  H.VertexNumberSize = H.TriangleNumberSize = 2;
  H.StartOffsetOfVertices = H.StartOffsetOfTriangles = H.StartOffsetOfEdgeList =
      H.StartOffsetOfStartPoints = kvx::HeaderSize;
  H.NumberOfVertices = Data / 12;
  H.VertexRecordSize = 12;
  H.NumberOfTriangles = Data / 12;
  H.TriangleRecordSize = 12;
  H.NumberOfEdgeRecords = Data / 2;
  H.EdgeRecordSize = 2;
  H.NumberOfStartPoints = Data / 10;
  H.StartPointRecordSize = 10;
  std::memcpy(Bytes.data(), &H, sizeof H);
  rusage Usage;
  getrusage(RUSAGE_SELF, &Usage);
  const long PeakBefore = Usage.ru_maxrss;
  TKelvaneTINModel M;
  EXPECT_EQ(LoadError(M, Bytes), "Sections of the file overlap.");
  EXPECT_EQ(M.Triangles().Count(), 0);
  getrusage(RUSAGE_SELF, &Usage);
  EXPECT_LT(Usage.ru_maxrss - PeakBefore, 16 * 1024);  // kilobytes
}

TEST(TINModel, OverlappingRecordsThatFitStillLoad) {
  // Four vertex records of size 0 all read the first record's bytes; the file backs
  // four records of full length, so this is accepted as before.
  auto Bytes = TFixture::Square().Bytes();
  Patch<std::int16_t>(Bytes, 117, 0);
  TKelvaneTINModel M;
  Load(M, Bytes);
  ASSERT_EQ(M.Vertices().Count(), 4);
  EXPECT_EQ(M.Vertices().Vertex(3)->X, 500000);
  EXPECT_EQ(M.Vertices().Vertex(3)->Number, 4);
}

TEST(TINModel, EveryTruncationFails) {
  const auto Full = TFixture::Square().Bytes();
  TKelvaneTINModel M;
  Load(M, Full);
  const TSnapshot Before(M);
  for (size_t Length = 0; Length < Full.size(); ++Length) {
    SCOPED_TRACE(Length);
    const std::vector<std::uint8_t> Bytes(Full.begin(), Full.begin() + static_cast<long>(Length));
    EXPECT_EQ(LoadError(M, Bytes), "Stream read error");
    Before.ExpectSame(M);
  }
}

TEST(TINModel, CorruptBytesNeverBreakTheModel) {
  // Any byte of a file changed to any of a few values: the load either succeeds, and the
  // search and the health check run on what it gave, or fails with one of the reader's
  // messages and leaves the previous model.
  TFixture F = TFixture::Square();
  F.CoordWidth = 4;
  F.VNumWidth = F.TNumWidth = 2;
  const auto Good = F.Bytes();
  for (const std::uint8_t Value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
    for (size_t i = 0; i < Good.size(); ++i) {
      auto Bytes = Good;
      Bytes[i] = Value;
      TKelvaneTINModel M;
      Load(M, Good);
      const TSnapshot Before(M);
      try {
        Load(M, Bytes);
      } catch (const EKVXReadError&) {
        Before.ExpectSame(M);
        continue;
      } catch (const EReadError&) {
        Before.ExpectSame(M);
        continue;
      } catch (const EListError&) {
        Before.ExpectSame(M);
        continue;
      }
      THealthCheckRows R;
      CheckModel(M.Header(), M, R);
      double Z = 0;
      for (const double X : {500000.0, 500010.0, 500015.0, 500020.0})
        for (const double Y : {4000000.0, 4000005.0, 4000010.0})
          ASSERT_EQ(M.FindTriangle(X, Y, Z), M.FindTriangleLinear(X, Y, Z)) << i;
      std::vector<int> P;
      M.TrianglesInRect(499990, 3999990, 500030, 4000030, P);
    }
  }
}

TEST(TINModel, ReloadReplacesEverything) {
  TFixture Second;
  Second.OffsetE = 100;
  Second.OffsetN = 200;
  Second.Vertices = {{90, 190, 1}, {110, 190, 2}, {100, 210, 3}, {120, 210, 4}, {80, 210, 5}};
  Second.Triangles = {{1, 2, 3, -1, 2, 3}, {2, 4, 3, -1, -1, 1}, {1, 3, 5, 1, -1, -1}};
  Second.Edges = {1, 2, 3};
  Second.StartPoints = {{100, 200, 1}};
  Second.Name = "Second";
  TKelvaneTINModel M;
  Load(M, TFixture::Square().Bytes());
  ASSERT_EQ(M.StartPoints().Count(), 2);
  const void* Lists[] = {&M.Vertices(), &M.Triangles(), &M.Edges(), &M.StartPoints()};
  Load(M, Second.Bytes());
  ExpectModel(M, Second);
  // The same list objects, holding the new elements.
  const void* After[] = {&M.Vertices(), &M.Triangles(), &M.Edges(), &M.StartPoints()};
  EXPECT_TRUE(std::equal(std::begin(Lists), std::end(Lists), std::begin(After)));
  double Z = 0;
  EXPECT_EQ(M.FindTriangle(500015, 4000005, Z), nullptr);
  EXPECT_EQ(M.FindTriangle(100, 195, Z), M.Triangles().Triangle(0));
  // Clear empties everything but the header.
  M.Clear();
  EXPECT_EQ(
      M.Vertices().Count() + M.Triangles().Count() + M.Edges().Count() + M.StartPoints().Count(),
      0);
  EXPECT_EQ(M.ModelName(), "");
  const double EastingOffset = M.Header().EastingOffsetValue;  // a packed field: copied
  EXPECT_EQ(EastingOffset, 100);
}

namespace {
// Reports of a load, and a cancel at report number CancelAt (1-based; 0 never).
class TRecordedProgress : public TWorkProgress {
 public:
  explicit TRecordedProgress(int CancelAt = 0) : FCancelAt(CancelAt) {}
  std::vector<std::pair<std::int64_t, std::int64_t>> Steps;

 protected:
  void Reported(std::int64_t Done, std::int64_t Total) override {
    Steps.emplace_back(Done, Total);
    if (static_cast<int>(Steps.size()) == FCancelAt) Cancel();
  }

 private:
  int FCancelAt;
};

// The square with enough unused vertices that every section's loop reports more than once.
TFixture ManyRecords() {
  TFixture F = TFixture::Square();
  for (int i = 0; i < 140000; ++i) F.Vertices.push_back({500000.0 + i % 20, 4000000, 1});
  F.Name = "Many";
  return F;
}
}  // namespace

TEST(TINModel, ProgressCountsEveryRecordAndRisesToTheEnd) {
  const TFixture F = ManyRecords();
  TKelvaneTINModel M;
  TRecordedProgress P;
  const auto Bytes = F.Bytes();
  TMemoryStream Stream(Bytes.data(), Bytes.size());
  M.LoadFromStream(Stream, &P);
  ExpectModel(M, F);
  // 140004 vertices report at 0, 65536 and 131072; each triangle loop, the edges and the
  // start points once; every report against the same total of records.
  ASSERT_EQ(P.Steps.size(), 7u);
  const std::int64_t Total = 140004 + 2 * 2 + 2 + 2;
  for (size_t i = 0; i < P.Steps.size(); ++i) {
    EXPECT_EQ(P.Steps[i].second, Total);
    if (i > 0) {
      EXPECT_GT(P.Steps[i].first, P.Steps[i - 1].first);
    }
  }
  EXPECT_EQ(P.Steps[1].first, 65536);
  EXPECT_LT(P.Steps.back().first, Total);
  EXPECT_DOUBLE_EQ(P.Fraction(), double(P.Steps.back().first) / double(Total));
}

TEST(TINModel, CancelAtAnyReportLeavesTheModelAlone) {
  const auto Bytes = ManyRecords().Bytes();
  TKelvaneTINModel M;
  Load(M, TFixture::Square().Bytes());
  const TSnapshot Before(M);
  for (int At = 1; At <= 7; ++At) {
    SCOPED_TRACE(At);
    TRecordedProgress P(At);
    TMemoryStream Stream(Bytes.data(), Bytes.size());
    EXPECT_THROW(M.LoadFromStream(Stream, &P), EWorkCancelled);
    EXPECT_EQ(P.Steps.size(), static_cast<size_t>(At));
    Before.ExpectSame(M);
  }
}

TEST(TINModel, TakeLoadedHandsOverContentNameAndIndex) {
  TKelvaneTINModel Shown, Loaded;
  Load(Shown, ManyRecords().Bytes());
  Load(Loaded, TFixture::Square().Bytes());
  const TTriangle* First = Loaded.Triangles().Triangle(0);
  const void* Lists[] = {&Shown.Vertices(), &Shown.Triangles(), &Shown.Edges(),
                         &Shown.StartPoints()};
  Shown.TakeLoaded(Loaded);
  ExpectModel(Shown, TFixture::Square());
  const std::int32_t Vertices = Shown.Header().NumberOfVertices;  // a packed field: copied
  EXPECT_EQ(Vertices, 4);
  EXPECT_EQ(Shown.Triangles().Triangle(0), First);
  const void* After[] = {&Shown.Vertices(), &Shown.Triangles(), &Shown.Edges(),
                         &Shown.StartPoints()};
  EXPECT_TRUE(std::equal(std::begin(Lists), std::end(Lists), std::begin(After)));
  double Z = 0;
  EXPECT_EQ(Shown.FindTriangle(500015, 4000005, Z), First);
  EXPECT_EQ(Shown.Index().Count(), 2);
  // The other model is left empty, its index too.
  EXPECT_EQ(Loaded.Vertices().Count() + Loaded.Triangles().Count() + Loaded.Edges().Count() +
                Loaded.StartPoints().Count(),
            0);
  EXPECT_EQ(Loaded.ModelName(), "");
  EXPECT_EQ(Loaded.FindTriangle(500015, 4000005, Z), nullptr);
}

namespace {
// Many triangles naming corners and neighbours all over the lists (as a shuffled model
// does), some sides open, some naming the triangle itself.
TFixture ScatteredLinks(int NV, int NT) {
  TFixture F;
  std::mt19937 Rng(17);
  for (int i = 0; i < NV; ++i) F.Vertices.push_back({double(i % 97), double(i / 97), double(i)});
  auto Any = [&](int N) { return int(Rng() % unsigned(N)) + 1; };
  for (int t = 1; t <= NT; ++t) {
    std::array<int, 6> R{Any(NV), Any(NV), Any(NV), Any(NT), -1, t};
    if (Rng() % 2) R[4] = Any(NT);
    F.Triangles.push_back(R);
  }
  F.Edges = {1, NT};
  F.StartPoints = {{1, 1, NT}};
  F.Name = "Scattered";
  return F;
}

// The flags the drawing's sharing rule gives the loaded triangle at list position p.
std::uint8_t SharingRule(const TTriangle& T, int p) {
  std::uint8_t M = 0;
  for (int k = 1; k <= 3; ++k) {
    const TTriangle* N = T.Neighbour(k);
    if (N == nullptr)
      M |= SideOpenBit(k) | SideDrawnBit(k);
    else if (p < N->Number)
      M |= SideDrawnBit(k);
  }
  return M;
}

void ExpectSideFlags(TKelvaneTINModel& M) {
  const std::vector<std::uint8_t> Flags = M.TakeSideFlags();
  ASSERT_EQ(Flags.size(), static_cast<size_t>(M.Triangles().Count()));
  for (int p = 0; p < M.Triangles().Count(); ++p)
    ASSERT_EQ(Flags[size_t(p)], SharingRule(*M.Triangles().Triangle(p), p)) << p;
  EXPECT_TRUE(M.TakeSideFlags().empty());  // handed over, not kept
}
}  // namespace

// The loader finds elements by where the pools put them: the links must come out right
// however the pools hand out their blocks (fresh, reused in reverse, reused with gaps,
// and a mix within one stretch of positions).
TEST(TINModel, LinksAndSideFlagsHoldWhereverThePoolsPutTheElements) {
  const TFixture F = ScatteredLinks(9000, 20000);
  const auto Bytes = F.Bytes();
  TKelvaneTINModel M;
  Load(M, Bytes);
  ExpectModel(M, F);
  ExpectSideFlags(M);
  // Blocks freed by the model before, taken again in reverse order.
  Load(M, Bytes);
  ExpectModel(M, F);
  ExpectSideFlags(M);
  // Every other block of a run free, so the elements come at twice the step, then from
  // wherever the pools go on; the elements kept between them must not be touched.
  std::vector<TKVXVertex*> Vs;
  std::vector<TKVXTriangle*> Ts;
  for (int i = 0; i < 10000; ++i) {
    Vs.push_back(new TKVXVertex(i, i, i));
    Ts.push_back(new TKVXTriangle());
    Ts.back()->Number = -i;
  }
  for (size_t i = 0; i < Vs.size(); i += 2) {
    delete Vs[i];
    delete Ts[i];
    Vs[i] = nullptr;
    Ts[i] = nullptr;
  }
  Load(M, Bytes);
  ExpectModel(M, F);
  ExpectSideFlags(M);
  for (size_t i = 1; i < Vs.size(); i += 2) {
    EXPECT_EQ(Vs[i]->X, double(i));
    EXPECT_EQ(Ts[i]->Number, -int(i));
    EXPECT_EQ(Ts[i]->Vertex(1), nullptr);
    delete Vs[i];
    delete Ts[i];
  }
}
