#include "TINModel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "Parallel.h"
#include "Platform.h"
#include "TriSides.h"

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

// Where the element at each list position lies, from the runs of evenly spaced addresses
// the pools hand out as the loader makes the elements in order: then a reference in a
// record costs no read of the list's slots (a cache miss each in a large shuffled model).
// Blocks of positions whose elements are not evenly spaced (blocks reused from an earlier
// model) are looked up in the list.
class TElementAddresses {
 public:
  explicit TElementAddresses(const TBigList& L)
      : FList(L), FBlocks(static_cast<size_t>((std::int64_t{L.Count()} + Mask) >> Shift)) {
    RunTasks(FBlocks.size(), [&](size_t b) {
      const int First = static_cast<int>(b << Shift);
      const int Stop = static_cast<int>(std::min<std::int64_t>(L.Count(), First + Mask + 1));
      auto* Base = static_cast<char*>(L.Items(First));
      const std::ptrdiff_t Step =
          Stop - First > 1 ? static_cast<char*>(L.Items(First + 1)) - Base : 1;
      if (Base == nullptr || Step == 0) return;
      for (int i = First + 1; i < Stop; ++i)
        if (static_cast<char*>(L.Items(i)) != Base + (i - First) * Step) return;
      FBlocks[b] = {Base, Step};
    });
  }
  // Item N (1-based) of the list, or the list's index error.
  void* ByNumber(std::int32_t N) const {
    if (N < 1 || N > FList.Count()) FList.Error();
    const TBlock& B = FBlocks[static_cast<size_t>(N - 1) >> Shift];
    return B.Base ? B.Base + ((N - 1) & Mask) * B.Step : FList.Items(N - 1);
  }

 private:
  static constexpr int Shift = 12, Mask = (1 << Shift) - 1;
  struct TBlock {
    char* Base = nullptr;  // the block's first element; none when not evenly spaced
    std::ptrdiff_t Step = 0;
  };
  const TBigList& FList;
  std::vector<TBlock> FBlocks;
};

// Records are reported and decoded in ranges of this many (a power of two).
constexpr std::int32_t ReportStep = 1 << 16;
// A file's records are read in blocks of at most about this many bytes.
constexpr std::int64_t BlockBytes = std::int64_t{1} << 20;

// Calls Record(i, P) for records First..Stop-1 of the section in order, P pointing at
// record i's fields. From memory the records are used where they lie; from a file they
// are read a block at a time into a buffer of this call's own (so several threads may
// read one file at once), and a file that ends early is "Stream read error".
template <class F>
void ForEachRecord(const TRecordBytes& Bytes, const TSection& S, std::int32_t First,
                   std::int32_t Stop, F&& Record) {
  if (First >= Stop) return;
  if (Bytes.Data) {
    for (std::int32_t i = First; i < Stop; ++i) Record(i, S.Record(Bytes.Data, i));
    return;
  }
  const std::int64_t Step = S.RecordSize;
  const std::int64_t Stride = std::max<std::int64_t>(std::abs(Step), 1);
  const std::int32_t PerBlock =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(BlockBytes / Stride, 1, ReportStep));
  std::vector<std::uint8_t> Buffer;
  for (std::int32_t b = First; b < Stop; b += std::min(PerBlock, Stop - b)) {
    const std::int32_t e = b + std::min(PerBlock, Stop - b);
    // The block's bytes: from its lowest record to the end of its highest one's fields.
    const std::int64_t A = S.Start + b * Step, Z = S.Start + std::int64_t{e - 1} * Step;
    const std::int64_t Lo = std::min(A, Z), Hi = std::max(A, Z) + S.FieldBytes;
    Buffer.resize(static_cast<size_t>(Hi - Lo));
    for (size_t Got = 0; Got < Buffer.size();) {
      const std::int64_t N = platform::ReadAt(Bytes.Fd, Buffer.data() + Got, Buffer.size() - Got,
                                              Lo + static_cast<std::int64_t>(Got));
      if (N <= 0) throw EReadError("Stream read error");
      Got += static_cast<size_t>(N);
    }
    for (std::int32_t i = b; i < e; ++i) Record(i, Buffer.data() + (S.Start + i * Step - Lo));
  }
}

// Runs Range(First, Stop) over records 0..Count-1 in ranges of ReportStep on all cores.
// What a serial pass in record order would do is kept: Report(First) is called for the
// ranges in ascending order, each before its range is decoded, and none after a failure;
// of the errors raised, the one of the lowest range is raised (after every range that
// started has stopped), so a file with several faults gets the message of the first.
template <class R, class F>
void ForRecordRanges(std::int32_t Count, R&& Report, F&& Range) {
  if (Count <= 0) return;
  const size_t Ranges = static_cast<size_t>((std::int64_t{Count} + ReportStep - 1) / ReportStep);
  std::vector<std::exception_ptr> Errors(Ranges);
  std::atomic<size_t> Failed{Ranges};  // lowest range that failed
  std::atomic<size_t> Reported{0};     // ranges reported so far
  RunTasks(Ranges, [&](size_t k) {
    const auto First = static_cast<std::int32_t>(k * ReportStep);
    try {
      // Ranges are handed out in ascending order, so range k-1 is under way.
      while (Reported.load(std::memory_order_acquire) != k)
        if (Failed.load(std::memory_order_acquire) < k)
          return;
        else
          std::this_thread::yield();
      if (Failed.load(std::memory_order_acquire) < k) return;
      try {
        Report(First);
      } catch (...) {
        Reported.store(Ranges, std::memory_order_release);  // no report after this one
        throw;
      }
      Reported.store(k + 1, std::memory_order_release);
      Range(First, static_cast<std::int32_t>(std::min<std::int64_t>(Count, First + ReportStep)));
    } catch (...) {
      Errors[k] = std::current_exception();
      for (size_t Low = Failed.load(); k < Low && !Failed.compare_exchange_weak(Low, k);) {
      }
    }
  });
  for (const std::exception_ptr& E : Errors)
    if (E) std::rethrow_exception(E);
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
  FSideFlags.clear();
}

void TKelvaneTINModel::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, TFileStream::fmOpenRead);
  LoadFromStream(Stream);
}

void TKelvaneTINModel::TakeLoaded(TKelvaneTINModel& Loaded) {
  Clear();
  ExchangeContent(Loaded);
  FEdges->Exchange(*Loaded.FEdges);
  FStartPoints->Exchange(*Loaded.FStartPoints);
  FHeader = Loaded.FHeader;
  FModelName = Loaded.FModelName;
  FSideFlags = std::move(Loaded.FSideFlags);
  Loaded.Clear();
}

void TKelvaneTINModel::LoadFromStream(TStream& Stream, TWorkProgress* Progress, bool IndexNow) {
  const std::int64_t HeaderAt = Stream.Position();
  TKVXFileHeader H;
  Stream.ReadBuffer(&H, sizeof H);
  if (!kvx::SignatureMatches(H)) throw EKVXReadError(NotAModel);
  if (H.FileMajorVersion != kvx::MajorVersion || H.FileMinorVersion != kvx::MinorVersion)
    throw EKVXReadError(WrongVersion);

  // The sections are decoded from the stream's bytes: borrowed from a memory stream,
  // read a block at a time from a file (so the file is never in memory whole), read in
  // one piece from any other stream.
  std::vector<std::uint8_t> Copy;
  TRecordBytes Bytes;
  if (auto* M = dynamic_cast<TMemoryStream*>(&Stream)) {
    Bytes.Data = M->Data();
    Bytes.Size = static_cast<std::int64_t>(M->DataSize());
  } else if (auto* F = dynamic_cast<TFileStream*>(&Stream); F && F->Descriptor() >= 0) {
    Bytes.Fd = F->Descriptor();
    Bytes.Size = Stream.Size();
  } else {
    Bytes.Size = Stream.Size();
    Copy.resize(static_cast<size_t>(std::max<std::int64_t>(Bytes.Size, 0)));
    Stream.SetPosition(0);
    Stream.ReadBuffer(Copy.data(), Copy.size());
    Bytes.Data = Copy.data();
  }

  TKelvaneTINModel Fresh;
  Fresh.ReadSections(Bytes, HeaderAt, H, Progress);
  Clear();
  TakeContentOf(Fresh);
  FSideFlags = std::move(Fresh.FSideFlags);
  FHeader = H;
  FModelName = kvx::HeaderName(H);
  if (IndexNow) BuildIndex();
}

void TKelvaneTINModel::ReadSections(const TRecordBytes& Bytes, std::int64_t HeaderAt,
                                    const TKVXFileHeader& H, TWorkProgress* Progress) {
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
  for (const TSection& S : Sections) CheckSection(S, Bytes.Size);
  CheckApart(Sections, HeaderAt);
  const TSection &VS = Sections[0], &TS = Sections[1], &ES = Sections[2], &SS = Sections[3];

  // Progress counts records: vertices, triangles twice (made, then linked), edges, start
  // points; reported at every ReportStep-th record of a section, in record order, so
  // that the check costs nothing per record.
  std::int64_t Total = 0, Done = 0;
  for (const TSection& S : Sections) Total += std::max<std::int32_t>(S.Count, 0);
  Total += std::max<std::int32_t>(TS.Count, 0);
  auto Report = [&](std::int32_t i) {
    if (Progress && (i & (ReportStep - 1)) == 0) Progress->Step(Done + i, Total);
  };
  auto SectionDone = [&](std::int32_t Count) { Done += std::max<std::int32_t>(Count, 0); };
  auto ReportRange = [&](std::int32_t First) {
    if (Progress) Progress->Step(Done + First, Total);
  };

  // Vertices, numbered in file order: all made first (the pool serves one thread), then
  // filled on all cores.
  Vertices.SetCapacity(VS.Count);
  TKVXVertex::Pool().Reserve(static_cast<size_t>(std::max<std::int32_t>(VS.Count, 0)));
  for (std::int32_t i = 0; i < VS.Count; ++i) Vertices.Add(new TKVXVertex(0, 0, 0));
  ForRecordRanges(VS.Count, ReportRange, [&](std::int32_t First, std::int32_t Stop) {
    ForEachRecord(Bytes, VS, First, Stop, [&](std::int32_t i, const std::uint8_t* P) {
      auto* V = static_cast<TKVXVertex*>(Vertices.Items(i));
      V->Number = i + 1;
      V->Y = kvx::DecodeReal(P, CoordWidth) + NOffset;
      V->X = kvx::DecodeReal(P + CoordBytes, CoordWidth) + EOffset;
      V->Z = kvx::DecodeReal(P + 2 * CoordBytes, ValueWidth);
    });
  });
  SectionDone(VS.Count);

  // Triangles: all exist before the first record is read, since a record may name a
  // neighbour with a higher number than its own.
  Triangles.SetCapacity(TS.Count);
  TKVXTriangle::Pool().Reserve(static_cast<size_t>(std::max<std::int32_t>(TS.Count, 0)));
  for (std::int32_t i = 0; i < TS.Count; ++i) {
    Report(i);
    auto* T = new TKVXTriangle();
    Triangles.Add(T);
    T->Number = i + 1;
  }
  SectionDone(TS.Count);
  const TElementAddresses VertexAt(Vertices), TriangleAt(Triangles);
  FSideFlags.resize(static_cast<size_t>(std::max<std::int32_t>(TS.Count, 0)));
  ForRecordRanges(TS.Count, ReportRange, [&](std::int32_t First, std::int32_t Stop) {
    ForEachRecord(Bytes, TS, First, Stop, [&](std::int32_t i, const std::uint8_t* P) {
      auto* T = static_cast<TKVXTriangle*>(TriangleAt.ByNumber(i + 1));
      for (int K = 1; K <= 3; ++K, P += VNumBytes)
        T->SetVertex(K,
                     static_cast<TKVXVertex*>(VertexAt.ByNumber(kvx::DecodeNumber(P, VNumWidth))));
      std::uint8_t Flags = 0;
      for (int K = 1; K <= 3; ++K, P += TNumBytes) {
        const std::int32_t N = kvx::DecodeNumber(P, TNumWidth);
        T->SetNeighbour(K, N == -1 ? nullptr : static_cast<TKVXTriangle*>(TriangleAt.ByNumber(N)));
        Flags |= SideBits(K, i, N == -1 ? NoNeighbour : N - 1);  // number N is at N - 1
      }
      FSideFlags[static_cast<size_t>(i)] = Flags;
    });
  });
  SectionDone(TS.Count);

  // Boundary triangles.
  FEdges->SetCapacity(ES.Count);
  ForEachRecord(Bytes, ES, 0, ES.Count, [&](std::int32_t i, const std::uint8_t* P) {
    Report(i);
    FEdges->Add(ItemByNumber(Triangles, kvx::DecodeNumber(P, TNumWidth)));
  });
  SectionDone(ES.Count);

  // Start points.
  FStartPoints->SetCapacity(SS.Count);
  ForEachRecord(Bytes, SS, 0, SS.Count, [&](std::int32_t i, const std::uint8_t* P) {
    Report(i);
    auto* S = new TKVXStartPoint();
    FStartPoints->Add(S);
    S->Y = kvx::DecodeReal(P, CoordWidth) + NOffset;
    S->X = kvx::DecodeReal(P + CoordBytes, CoordWidth) + EOffset;
    S->Triangle = static_cast<TKVXTriangle*>(
        ItemByNumber(Triangles, kvx::DecodeNumber(P + 2 * CoordBytes, TNumWidth)));
  });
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
  L.PlanAsBinary32 = kvx::RealBytes(Header.VertexCoordinateSize) == 4;
  return L;
}
