#include "TextPasses.h"

#include <algorithm>
#include <system_error>

#include "ConvertProgress.h"
#include "Parallel.h"

namespace {
// Texts are read in pieces of at least this size, at most PieceCount of them.
constexpr std::int64_t PieceMinimum = std::int64_t{8} << 20;
constexpr std::int64_t PieceCount = 16;

// Reads the three numbers of a corner and the rest of its line.
bool ReadCorner(TCoordReader& R, double& Y, double& X, double& Z) {
  const bool Ok = R.ReadNumber(Y) && R.ReadNumber(X) && R.ReadNumber(Z);
  if (Ok) R.SkipLine();
  return Ok;
}

int ExpectedCount(double Count) {
  return static_cast<int>(std::clamp(Count, 0.0, static_cast<double>(0x3FFFFFFF)));
}
}  // namespace

void TTextPasses::TPiece::Reset(std::int64_t NewBegin, std::int64_t NewStop) {
  Begin = NewBegin;
  Stop = NewStop;
  Lines = Corners = BadLine = 0;
  LooseEmptyLine[0] = LooseEmptyLine[1] = LooseEmptyLine[2] = 0;
  MinY = MinX = 1e99;
  MaxY = MaxX = -1e99;
  Store.Clear();
}

TTextPasses::TTextPasses(const TCoordReader& Reader, std::int64_t PieceLength)
    : FReader(Reader), FPieces(1) {
  const std::int64_t Limit = Reader.Limit();
  if (PieceLength < 0) PieceLength = std::max(PieceMinimum, (Limit + PieceCount - 1) / PieceCount);
  if (PieceLength > 0)
    for (std::int64_t At = PieceLength; At < Limit; At += PieceLength) {
      const std::int64_t Start = Reader.LineStartFrom(At);
      if (Start < 0) break;
      if (Start <= FPieces.back().Begin) continue;
      FPieces.emplace_back().Begin = Start;
      At = Start;
    }
  for (size_t i = 0; i < FPieces.size(); ++i)
    FPieces[i].Stop = i + 1 < FPieces.size() ? FPieces[i + 1].Begin : Limit;
  FDone.assign(FPieces.size(), 0);
  // Kept corners cost memory: helpers read only a few pieces ahead of the merge.
  FReadAhead = 2 + TaskThreads();
}

TTextPasses::~TTextPasses() { StopHelpers(); }

// Reads the piece's lines from Begin, keeping every corner; stops at the first
// unreadable corner.
void TTextPasses::ReadPiece(TPiece& S) const {
  TCoordReader R(FReader, S.Begin, FReader.Limit());
  // A corner line takes at least 6 characters; most take 30 or more.
  S.Store.Expect(static_cast<size_t>(std::max<std::int64_t>(S.Stop - S.Begin, 0) / 32));
  while (!R.AtEnd() && R.Position() < S.Stop) {
    ++S.Lines;
    if (R.LineIsEmpty()) {
      for (int Before = 0; Before < 3; ++Before)
        if ((Before + S.Corners) % 3 != 0 && S.LooseEmptyLine[Before] == 0)
          S.LooseEmptyLine[Before] = S.Lines;
      R.SkipLine();
      continue;
    }
    double Y, X, Z;
    if (!ReadCorner(R, Y, X, Z)) {
      S.BadLine = S.Lines;
      break;
    }
    if (Y < S.MinY) S.MinY = Y;
    if (Y > S.MaxY) S.MaxY = Y;
    if (X < S.MinX) S.MinX = X;
    if (X > S.MaxX) S.MaxX = X;
    S.Store.Add(Y, X, Z);
    ++S.Corners;
  }
  S.EndedAt = R.Position();
}

// Forgets what was read of the piece and reads it from Begin (up to its stop, or no
// line at all when Begin lies beyond it).
void TTextPasses::ReadPieceAgain(TPiece& P, std::int64_t Begin) const {
  P.Reset(Begin, std::max(Begin, P.Stop));
  ReadPiece(P);
}

// Feeds a piece's kept corners into the model, three to a triangle, giving each block
// back once it is merged.
void TTextPasses::MergePiece(TPiece& P, conv::TKelvaneTINModel& Model) {
  for (size_t b = 0; b < P.Store.BlockCount(); ++b) {
    const TCornerStore::TBlock& B = P.Store.Block(b);
    FNumbers.resize(B.Count);
    Model.Vertices.AddVertices(B.Corners, B.Count, FNumbers.data());
    P.Store.Release(b);
    for (const std::int32_t N : FNumbers) {
      FV[FK++] = N;
      if (FK == 3) {
        Model.Triangles.AddTriangle(FV[0], FV[1], FV[2]);
        FK = 0;
      }
    }
  }
}

void TTextPasses::Helper() {
  try {
    for (size_t i; (i = FNextToRead.fetch_add(1)) < FPieces.size();) {
      {
        std::unique_lock<std::mutex> Hold(FLock);
        FChanged.wait(Hold, [&] { return FStop || i < FMergedPieces + FReadAhead; });
        if (FStop) return;
      }
      ReadPiece(FPieces[i]);
      std::lock_guard<std::mutex> Hold(FLock);
      FDone[i] = 1;
      FChanged.notify_all();
      if (FStop) return;
    }
    // Ready the room of the vertices to come, only while the merge goes on.
    std::unique_lock<std::mutex> Hold(FLock);
    while (!FStop) {
      conv::TKelvaneTINModel* Model = FShared;
      const size_t Room = FPrepareRoom;
      Hold.unlock();
      const bool Added = Model && Model->Vertices.PrepareRoom(Room);
      Hold.lock();
      if (!Added && !FStop) FChanged.wait(Hold);
    }
  } catch (...) {
    std::lock_guard<std::mutex> Hold(FLock);
    FHelperError = std::current_exception();
    FStop = true;
    FChanged.notify_all();
  }
}

void TTextPasses::StartHelpers() {
  for (unsigned t = 1; t < TaskThreads() && t < FPieces.size(); ++t) {
    try {
      FHelpers.emplace_back(&TTextPasses::Helper, this);
    } catch (const std::system_error&) {
      break;  // fewer helpers, or none: this thread reads what they do not
    }
  }
}

void TTextPasses::StopHelpers() {
  {
    std::lock_guard<std::mutex> Hold(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  for (std::thread& T : FHelpers) T.join();
  FHelpers.clear();
}

void TTextPasses::ShareWithHelpers(conv::TKelvaneTINModel* Model, size_t Room) {
  {
    std::lock_guard<std::mutex> Hold(FLock);
    FShared = Model;
    FPrepareRoom = Room;
  }
  FChanged.notify_all();
}

bool TTextPasses::CheckPieces(size_t Need, std::ostream& Out) {
  while (FChecked < FPieces.size()) {
    {
      std::unique_lock<std::mutex> Hold(FLock);
      if (!FDone[FChecked]) {
        if (FChecked >= Need) return true;
        if (!FHelpers.empty() && !FHelperError) {
          FChanged.wait(Hold, [&] { return FDone[FChecked] || FHelperError; });
          continue;
        }
        // Nobody else will read it.
        Hold.unlock();
        if (FHelperError) std::rethrow_exception(FHelperError);
        ReadPiece(FPieces[FChecked]);
        Hold.lock();
        FDone[FChecked] = 1;
      }
    }
    TPiece& P = FPieces[FChecked];
    if (FChecked > 0 && P.Begin != FPieces[FChecked - 1].EndedAt) {
      ReadPieceAgain(P, FPieces[FChecked - 1].EndedAt);
    }
    if (P.BadLine != 0) {
      if (FProgress) FProgress->EndLine();
      Out << "Error reading line " << FLines + P.BadLine << '\n';
      return false;
    }
    if (FLooseLine == 0 && P.LooseEmptyLine[FCorners % 3] != 0)
      FLooseLine = FLines + P.LooseEmptyLine[FCorners % 3];
    FLines += P.Lines;
    FCorners += P.Corners;
    FMinY = std::min(FMinY, P.MinY);
    FMinX = std::min(FMinX, P.MinX);
    FMaxY = std::max(FMaxY, P.MaxY);
    FMaxX = std::max(FMaxX, P.MaxX);
    ++FChecked;
  }
  return true;
}

std::unique_ptr<conv::TKelvaneTINModel> TTextPasses::Run(std::ostream& Out) {
  TConvertProgress Progress(FReader.Limit());
  FProgress = &Progress;
  auto Report = [&](size_t Merged) {
    Progress.Update(FChecked ? FPieces[FChecked - 1].Stop : 0,
                    Merged ? FPieces[Merged - 1].Stop : 0);
  };
  StartHelpers();
  // Piece 0 is read here, so that merging can begin at once. The index is set up for
  // the extents of the pieces checked so far, sized for the corners the whole text
  // likely holds; its cells do not depend on the extents, so it serves the whole text.
  ReadPiece(FPieces[0]);
  FDone[0] = 1;
  if (!CheckPieces(1, Out)) return nullptr;
  auto Model = std::make_unique<conv::TKelvaneTINModel>();
  // The helpers may work on the model: on every way out, they stop before it goes.
  struct TStopHelpersFirst {
    TTextPasses& Passes;
    ~TStopHelpersFirst() { Passes.StopHelpers(); }
  } StopFirst{*this};
  const std::int64_t ReadSoFar = std::max<std::int64_t>(FPieces[FChecked - 1].EndedAt, 1);
  const int Likely = ExpectedCount(static_cast<double>(FCorners) *
                                   static_cast<double>(FReader.Limit()) / ReadSoFar);
  Model->Vertices.SetUpIndex(Likely, conv::CoincidenceTolerance, FMaxY, FMaxX, FMinY, FMinX);
  ShareWithHelpers(Model.get(), conv::TKVXVertices::RoomBytesFor(static_cast<size_t>(Likely)));
  for (size_t i = 0; i < FPieces.size(); ++i) {
    if (!CheckPieces(i + 1, Out)) return nullptr;
    Report(i);
    MergePiece(FPieces[i], *Model);
    {
      std::lock_guard<std::mutex> Hold(FLock);
      FMergedPieces = i + 1;
    }
    FChanged.notify_all();
    Report(i + 1);
  }
  if (!CheckPieces(FPieces.size(), Out)) return nullptr;
  // Read errors anywhere come before this one.
  if (FLooseLine != 0) {
    Progress.EndLine();
    Out << "Expected coordinates at line " << FLooseLine << '\n';
    return nullptr;
  }
  StopHelpers();
  Model->Vertices.ReleaseIndex();
  Progress.Finish();
  return Model;
}
