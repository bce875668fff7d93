#include "TINModel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
const char* const NotAModel = "File is not a Kelvane TIN Model.";
const char* const WrongVersion = "Unable to read this version of Kelvane TIN Model file.";
const char* const Overlap = "Sections of the file overlap.";

// One section of the file: where its records lie and how many bytes of each are read.
struct TSection {
  std::int64_t Start;
  std::int32_t Count;
  std::int32_t RecordSize;
  std::int32_t FieldBytes;

  const std::uint8_t* Record(const std::uint8_t* Data, std::int32_t i) const {
    return Data + Start + static_cast<std::int64_t>(i) * RecordSize;
  }
};

// Every record of the section must lie in the stream, and the section must hold Count
// records of at least their fields' length, so that a count from the file never makes
// the loader create more elements than the file can back. A negative count is left to
// the list's capacity check.
void CheckSection(const TSection& S, std::int64_t Size) {
  if (S.Count <= 0) return;
  const std::int64_t Step = std::max(S.RecordSize, S.FieldBytes);
  const std::int64_t Lowest =
      S.Start + std::min<std::int64_t>(0, std::int64_t{S.Count - 1} * S.RecordSize);
  if (S.Start < 0 || Lowest < 0 || S.Start + S.Count * Step > Size)
    throw EReadError("Stream read error");
}

// The bytes a section claims: where its records lie, and never fewer than Count times
// its fields' length (records of size 0 read one record's bytes, but claim them all).
// Held apart from each other and from the header, the sections' claims add up to no
// more than the file, and so do the elements the loader makes of them.
struct TExtent {
  std::int64_t Lo, Hi;
};
TExtent Claim(const TSection& S) {
  const std::int64_t Count = S.Count, Fields = S.FieldBytes;
  if (S.RecordSize >= 0)
    return {S.Start, S.Start + Count * std::max<std::int64_t>(S.RecordSize, Fields)};
  // Records running backwards from Start.
  const std::int64_t Lowest = S.Start + (Count - 1) * S.RecordSize;
  return {Lowest, std::max(S.Start + Fields, Lowest + Count * Fields)};
}

// No writer puts two sections, or a section and the header, on the same bytes; a file
// that does would make a few bytes stand for millions of elements of every kind.
void CheckApart(const TSection (&Sections)[4], std::int64_t HeaderAt) {
  std::vector<TExtent> Claims{{HeaderAt, HeaderAt + kvx::HeaderSize}};
  for (const TSection& S : Sections)
    if (S.Count > 0) Claims.push_back(Claim(S));
  std::sort(Claims.begin(), Claims.end(),
            [](const TExtent& A, const TExtent& B) { return A.Lo < B.Lo; });
  for (size_t i = 1; i < Claims.size(); ++i)
    if (Claims[i].Lo < Claims[i - 1].Hi) throw EKVXReadError(Overlap);
}

// Item N (1-based) of the list, or the list's index error.
inline void* ItemByNumber(const TBigList& L, std::int32_t N) {
  if (N < 1 || N > L.Count()) L.Error();
  return L.Items(N - 1);
}
}  // namespace

TKelvaneTINModel::TKelvaneTINModel()
    : TTriangleMesh(std::make_unique<TKVXVertices>(), std::make_unique<TKVXTriangles>()),
      FEdges(std::make_unique<TKVXEdges>()),
      FStartPoints(std::make_unique<TKVXStartPoints>()) {}

TKelvaneTINModel::~TKelvaneTINModel() {
  FEdges.reset();
  FStartPoints.reset();
}

void TKelvaneTINModel::Clear() {
  TTriangleMesh::Clear();
  FEdges->Clear();
  FStartPoints->FreeAll();
  FModelName.clear();
}

void TKelvaneTINModel::LoadFromFile(const std::string& FileName) {
  const std::vector<std::uint8_t> Bytes = ReadWholeFile(FileName);
  TMemoryStream Stream(Bytes.data(), Bytes.size());
  LoadFromStream(Stream);
}

void TKelvaneTINModel::TakeLoaded(TKelvaneTINModel& Loaded) {
  Clear();
  ExchangeContent(Loaded);
  FEdges->Exchange(*Loaded.FEdges);
  FStartPoints->Exchange(*Loaded.FStartPoints);
  FHeader = Loaded.FHeader;
  FModelName = Loaded.FModelName;
  Loaded.Clear();
}

void TKelvaneTINModel::LoadFromStream(TStream& Stream, TWorkProgress* Progress) {
  const std::int64_t HeaderAt = Stream.Position();
  TKVXFileHeader H;
  Stream.ReadBuffer(&H, sizeof H);
  if (!kvx::SignatureMatches(H)) throw EKVXReadError(NotAModel);
  if (H.FileMajorVersion != kvx::MajorVersion || H.FileMinorVersion != kvx::MinorVersion)
    throw EKVXReadError(WrongVersion);

  // The sections are decoded from the stream's bytes in memory: borrowed from a memory
  // stream, read in one piece from any other.
  std::vector<std::uint8_t> Copy;
  const std::uint8_t* Data;
  std::int64_t Size;
  if (auto* M = dynamic_cast<TMemoryStream*>(&Stream)) {
    Data = M->Data();
    Size = static_cast<std::int64_t>(M->DataSize());
  } else {
    Size = Stream.Size();
    Copy.resize(static_cast<size_t>(std::max<std::int64_t>(Size, 0)));
    Stream.SetPosition(0);
    Stream.ReadBuffer(Copy.data(), Copy.size());
    Data = Copy.data();
  }

  TKelvaneTINModel Fresh;
  Fresh.ReadSections(Data, Size, HeaderAt, H, Progress);
  Clear();
  TakeContentOf(Fresh);
  FHeader = H;
  FModelName = kvx::HeaderName(H);
  BuildIndex();
}

void TKelvaneTINModel::ReadSections(const std::uint8_t* Data, std::int64_t Size,
                                    std::int64_t HeaderAt, const TKVXFileHeader& H,
                                    TWorkProgress* Progress) {
  const int CoordWidth = H.VertexCoordinateSize, ValueWidth = H.VertexValueSize;
  const int VNumWidth = H.VertexNumberSize, TNumWidth = H.TriangleNumberSize;
  const int CoordBytes = kvx::RealBytes(CoordWidth);
  const int VNumBytes = kvx::NumberBytes(VNumWidth), TNumBytes = kvx::NumberBytes(TNumWidth);
  const double NOffset = H.NorthingOffsetValue, EOffset = H.EastingOffsetValue;
  TKVXVertices& Vertices = KVXVertices();
  TKVXTriangles& Triangles = KVXTriangles();

  // Every section is checked before the first element is made.
  const TSection Sections[4] = {
      {H.StartOffsetOfVertices, H.NumberOfVertices, H.VertexRecordSize,
       kvx::VertexRecordBytes(CoordWidth, ValueWidth)},
      {H.StartOffsetOfTriangles, H.NumberOfTriangles, H.TriangleRecordSize,
       kvx::TriangleRecordBytes(VNumWidth, TNumWidth)},
      {H.StartOffsetOfEdgeList, H.NumberOfEdgeRecords, H.EdgeRecordSize,
       kvx::EdgeRecordBytes(TNumWidth)},
      {H.StartOffsetOfStartPoints, H.NumberOfStartPoints, H.StartPointRecordSize,
       kvx::StartPointRecordBytes(CoordWidth, TNumWidth)}};
  for (const TSection& S : Sections) CheckSection(S, Size);
  CheckApart(Sections, HeaderAt);
  const TSection &VS = Sections[0], &TS = Sections[1], &ES = Sections[2], &SS = Sections[3];

  // Progress counts records: vertices, triangles twice (made, then linked), edges, start
  // points; reported every so many, so that the check costs nothing per record.
  std::int64_t Total = 0, Done = 0;
  for (const TSection& S : Sections) Total += std::max<std::int32_t>(S.Count, 0);
  Total += std::max<std::int32_t>(TS.Count, 0);
  auto Report = [&](std::int32_t i) {
    if (Progress && (i & 0xFFFF) == 0) Progress->Step(Done + i, Total);
  };
  auto SectionDone = [&](std::int32_t Count) { Done += std::max<std::int32_t>(Count, 0); };

  // Vertices, numbered in file order.
  Vertices.SetCapacity(VS.Count);
  for (std::int32_t i = 0; i < VS.Count; ++i) {
    Report(i);
    const std::uint8_t* P = VS.Record(Data, i);
    auto* V = new TKVXVertex(0, 0, 0);
    Vertices.Add(V);
    V->Number = i + 1;
    V->Y = kvx::DecodeReal(P, CoordWidth) + NOffset;
    V->X = kvx::DecodeReal(P + CoordBytes, CoordWidth) + EOffset;
    V->Z = kvx::DecodeReal(P + 2 * CoordBytes, ValueWidth);
  }
  SectionDone(VS.Count);

  // Triangles: all exist before the first record is read, since a record may name a
  // neighbour with a higher number than its own.
  Triangles.SetCapacity(TS.Count);
  for (std::int32_t i = 0; i < TS.Count; ++i) {
    Report(i);
    auto* T = new TKVXTriangle();
    Triangles.Add(T);
    T->Number = i + 1;
  }
  SectionDone(TS.Count);
  for (std::int32_t i = 0; i < TS.Count; ++i) {
    Report(i);
    const std::uint8_t* P = TS.Record(Data, i);
    auto* T = static_cast<TKVXTriangle*>(Triangles.Items(i));
    for (int K = 1; K <= 3; ++K, P += VNumBytes)
      T->SetVertex(
          K, static_cast<TKVXVertex*>(ItemByNumber(Vertices, kvx::DecodeNumber(P, VNumWidth))));
    for (int K = 1; K <= 3; ++K, P += TNumBytes) {
      const std::int32_t N = kvx::DecodeNumber(P, TNumWidth);
      T->SetNeighbour(K,
                      N == -1 ? nullptr : static_cast<TKVXTriangle*>(ItemByNumber(Triangles, N)));
    }
  }
  SectionDone(TS.Count);

  // Boundary triangles.
  FEdges->SetCapacity(ES.Count);
  for (std::int32_t i = 0; i < ES.Count; ++i) {
    Report(i);
    FEdges->Add(ItemByNumber(Triangles, kvx::DecodeNumber(ES.Record(Data, i), TNumWidth)));
  }
  SectionDone(ES.Count);

  // Start points.
  FStartPoints->SetCapacity(SS.Count);
  for (std::int32_t i = 0; i < SS.Count; ++i) {
    Report(i);
    const std::uint8_t* P = SS.Record(Data, i);
    auto* S = new TKVXStartPoint();
    FStartPoints->Add(S);
    S->Y = kvx::DecodeReal(P, CoordWidth) + NOffset;
    S->X = kvx::DecodeReal(P + CoordBytes, CoordWidth) + EOffset;
    S->Triangle = static_cast<TKVXTriangle*>(
        ItemByNumber(Triangles, kvx::DecodeNumber(P + 2 * CoordBytes, TNumWidth)));
  }
}

void TKelvaneTINModel::TakeContentOf(TKelvaneTINModel& Source) {
  Vertices().Exchange(Source.Vertices());
  Triangles().Exchange(Source.Triangles());
  FEdges->Exchange(*Source.FEdges);
  FStartPoints->Exchange(*Source.FStartPoints);
}

THealthLimits HealthLimitsOf(const TKVXFileHeader& Header) {
  THealthLimits L;
  L.NorthingOffset = Header.NorthingOffsetValue;
  L.EastingOffset = Header.EastingOffsetValue;
  L.MinNorthing = Header.MinimumNorthing;
  L.MaxNorthing = Header.MaximumNorthing;
  L.MinEasting = Header.MinimumEasting;
  L.MaxEasting = Header.MaximumEasting;
  return L;
}
