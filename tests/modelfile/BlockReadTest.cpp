// Files are decoded a block at a time and in ranges on all cores: what loads, and what is
// refused with which message, must be what a load of the same bytes from memory gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "KVXFixture.h"
#include "TINModel.h"
#include "TempDir.h"

namespace {
// The load's error message, or "" when it loads.
template <class F>
std::string ErrorOf(F&& Load) {
  try {
    Load();
  } catch (const Exception& E) {
    // Returned as a std::string, so the text is copied before the exception object goes away.
    // Anything not derived from Exception passes through and fails the test.
    return E.what();
  }
  return "";
}

// Pointers differ between two loaded models, so links are compared by the Number of what they
// point to. The ASSERT checks leave this function at the first difference, which keeps one early
// mismatch from being reported for tens of thousands of records.
void ExpectSameModel(const TKelvaneTINModel& A, const TKelvaneTINModel& B) {
  // Counts must match first, because the loops index both models up to A's count.
  ASSERT_EQ(A.Vertices().Count(), B.Vertices().Count());
  for (int i = 0; i < A.Vertices().Count(); ++i) {
    const TTriVertex *VA = A.Vertices().Vertex(i), *VB = B.Vertices().Vertex(i);
    ASSERT_EQ(VA->Number, VB->Number);
    ASSERT_EQ(VA->X, VB->X);
    ASSERT_EQ(VA->Y, VB->Y);
    ASSERT_EQ(VA->Z, VB->Z);
  }
  ASSERT_EQ(A.Triangles().Count(), B.Triangles().Count());
  // A missing corner compares as 0 and a missing neighbour as -1, so null links match only null
  // links or an object carrying that number.
  auto VertexNumber = [](const TTriVertex* V) { return V ? V->Number : 0; };
  auto TriangleNumber = [](const TTriangle* T) { return T ? T->Number : -1; };
  for (int i = 0; i < A.Triangles().Count(); ++i) {
    const TTriangle *TA = A.Triangles().Triangle(i), *TB = B.Triangles().Triangle(i);
    ASSERT_EQ(TA->Number, TB->Number);
    for (int K = 1; K <= 3; ++K) {
      ASSERT_EQ(VertexNumber(TA->Vertex(K)), VertexNumber(TB->Vertex(K)));
      ASSERT_EQ(TriangleNumber(TA->Neighbour(K)), TriangleNumber(TB->Neighbour(K)));
    }
  }
  ASSERT_EQ(A.Edges().Count(), B.Edges().Count());
  for (int i = 0; i < A.Edges().Count(); ++i)
    EXPECT_EQ(A.Edges().Edge(i)->Number, B.Edges().Edge(i)->Number);
  ASSERT_EQ(A.StartPoints().Count(), B.StartPoints().Count());
  for (int i = 0; i < A.StartPoints().Count(); ++i) {
    EXPECT_EQ(A.StartPoints().StartPoint(i)->X, B.StartPoints().StartPoint(i)->X);
    EXPECT_EQ(A.StartPoints().StartPoint(i)->Y, B.StartPoints().StartPoint(i)->Y);
    EXPECT_EQ(A.StartPoints().StartPoint(i)->Triangle->Number,
              B.StartPoints().StartPoint(i)->Triangle->Number);
  }
}

// A strip of Count triangles over Count + 2 vertices, each linked to the next: enough
// records for several ranges and several blocks of a file.
TFixture Strip(int Count) {
  // Square supplies the field widths and the offsets 500010 and 4000010; the lists and the name
  // are replaced below.
  TFixture F = TFixture::Square();
  F.Vertices.clear();
  F.Triangles.clear();
  for (int i = 0; i < Count + 2; ++i)
    F.Vertices.push_back({500000.0 + i, 4000000.0 + (i % 2) * 10, 100.0 + i % 7});
  // Corner and triangle numbers start at 1, and -1 means no neighbour. Triangle 2 gets corners 2,
  // 3, 4 and neighbours 1, -1, 3.
  for (int i = 1; i <= Count; ++i)
    F.Triangles.push_back({i, i + 1, i + 2, i == 1 ? -1 : i - 1, -1, i == Count ? -1 : i + 1});
  F.Edges = {1, Count};
  F.StartPoints = {{500000.5, 4000001, 1}};
  F.Name = "Strip";
  return F;
}

// Overwrites four bytes at byte offset At, which need not be aligned. There is no bounds check: At
// + 4 must not exceed the size.
void Patch32(std::vector<std::uint8_t>& Bytes, std::int64_t At, std::int32_t V) {
  std::memcpy(Bytes.data() + At, &V, 4);
}
}  // namespace

TEST(TINModelBlocks, FileLoadsAndFailsAsTheSameBytesInMemory) {
  const TTempDir Tmp;
  constexpr int Many = 70000;  // two ranges of records, two blocks of a file
  // Six 4-byte numbers: corners at bytes 0, 4 and 8, neighbours at 12, 16 and 20.
  const int TriangleRecord = 24;
  struct Case {
    const char* Name;
    void (*Layout)(TFixture&);                   // how the file is written
    void (*Change)(std::vector<std::uint8_t>&);  // then changed
    std::string Message;                         // "" when it loads
  };
  const std::string VertexError = "List index out of bounds (TKVXVertices)";
  const std::string TriangleError = "List index out of bounds (TKVXTriangles)";
  // Triangle record i of the strip's bytes (fields: three corners, three neighbours).
  static auto TriangleAt = [](std::vector<std::uint8_t>& B, int i) {
    TKVXFileHeader H;
    std::memcpy(&H, B.data(), sizeof H);
    return std::int64_t{H.StartOffsetOfTriangles} + std::int64_t{i} * H.TriangleRecordSize;
  };
  // The lambdas must capture nothing to convert to the function pointers in Case. They can still
  // name Many, TriangleRecord and TriangleAt, which are constants or static.
  const Case Cases[] = {
      {"plain", nullptr, nullptr, ""},
      {"padded records, sections reordered",
       [](TFixture& F) {
         // Vertex records grow from 24 to 29 bytes and triangle records from 24 to 64, so a reader
         // has to step by the header's record size.
         F.Padding = {5, 40, 3, 7};
         F.Order = {3, 1, 0, 2};
       },
       nullptr, ""},
      {"records of single-precision and short fields",
       [](TFixture& F) {
         F.CoordWidth = F.ValueWidth = 4;
         F.OffsetE = 500000;
         F.OffsetN = 4000000;
       },
       nullptr, ""},
      {"vertex records running backwards", nullptr,
       [](std::vector<std::uint8_t>& B) {
         TKVXFileHeader H;
         std::memcpy(&H, B.data(), sizeof H);
         // Vertex 1 is now read from the last record and each next one 24 bytes earlier, so every
         // read stays inside the section.
         const std::int32_t Last = H.StartOffsetOfVertices + (H.NumberOfVertices - 1) * 24;
         Patch32(B, offsetof(TKVXFileHeader, StartOffsetOfVertices), Last);
         const std::int16_t Back = -24;
         std::memcpy(B.data() + offsetof(TKVXFileHeader, VertexRecordSize), &Back, 2);
       },
       ""},
      {"bad corner in the first range, bad neighbour in the last", nullptr,
       [](std::vector<std::uint8_t>& B) {
         // Triangle numbers end at 70000, so neighbour 70007 does not exist, nor does corner 0
         // below. The error of the earlier record is expected, even though the later one may be
         // decoded first on another core.
         Patch32(B, TriangleAt(B, Many - 5) + 16, Many + 7);
         Patch32(B, TriangleAt(B, 3), 0);
       },
       VertexError},
      {"bad neighbour in the first range, bad corner in the last", nullptr,
       [](std::vector<std::uint8_t>& B) {
         Patch32(B, TriangleAt(B, 3) + 16, Many + 7);
         Patch32(B, TriangleAt(B, Many - 5) + 4, -3);
       },
       TriangleError},
      {"file ends inside the last triangle", nullptr,
       [](std::vector<std::uint8_t>& B) {
         TKVXFileHeader H;
         std::memcpy(&H, B.data(), sizeof H);
         // The last triangle starts 10 bytes before the end, short of its 24. The whole section
         // moves 42 bytes, so fields are read out of step and give wild numbers, yet the read
         // error must win over the index errors.
         H.StartOffsetOfTriangles =
             static_cast<std::int32_t>(B.size()) - (Many - 1) * TriangleRecord - 10;
         // With these sections emptied, only the triangles can run past the end.
         H.StartOffsetOfEdgeList = H.StartOffsetOfStartPoints = 0;
         H.NumberOfEdgeRecords = H.NumberOfStartPoints = 0;
         std::memcpy(B.data(), &H, sizeof H);
       },
       "Stream read error"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFixture F = Strip(Many);
    if (C.Layout) C.Layout(F);
    std::vector<std::uint8_t> Bytes = F.Bytes();
    if (C.Change) C.Change(Bytes);
    const std::string File = Tmp.File("model.kvx");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(File, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()),
               static_cast<std::streamsize>(Bytes.size()));
    TKelvaneTINModel FromMemory, FromFile;
    const std::string MemoryError = ErrorOf([&] {
      TMemoryStream S(Bytes.data(), Bytes.size());
      FromMemory.LoadFromStream(S);
    });
    EXPECT_EQ(MemoryError, C.Message);
    EXPECT_EQ(ErrorOf([&] { FromFile.LoadFromFile(File); }), C.Message);
    if (C.Message.empty()) ExpectSameModel(FromFile, FromMemory);
  }
}
