#include "Converter.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "CoordReader.h"
#include "CornerStore.h"
#include "KVXModel.h"
#include "Parallel.h"
#include "SafeFile.h"

namespace {

constexpr double CoincidenceTolerance = 0.001;

const char* const UsageLines[] = {
    "Format: CoordsToKVX <ASCII File> [KVX File]",
    "Format of input file is space-separated triangle coordinates:",
    "Y1 X1 Z1",
    "Y2 X2 Z2",
    "Y3 X3 Z3",
    "",
    "Y1 X1 Z1",
    "Y2 X2 Z2",
    "Y3 X3 Z3",
    "",
    "...",
};

struct TFileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};

std::unique_ptr<std::FILE, TFileCloser> OpenInput(const std::string& Name) {
  std::FILE* F = std::fopen(Name.c_str(), "rb");
  if (F == nullptr) {
    const int Err = errno;
    throw EFOpenError("Cannot open file \"" + Name + "\". " +
                      (Err == ENOENT ? std::string("File not found") : std::strerror(Err)));
  }
  std::unique_ptr<std::FILE, TFileCloser> File(F);
  // The text is read twice and by offset: a folder, pipe or device cannot be.
  struct stat St;
  if (::fstat(::fileno(F), &St) != 0 || !S_ISREG(St.st_mode))
    throw EFOpenError("Cannot open file \"" + Name + "\". " +
                      (S_ISDIR(St.st_mode) ? std::strerror(EISDIR) : "Not a regular file"));
  return File;
}

// Reads the three numbers of a corner and the rest of its line.
bool ReadCorner(TCoordReader& R, double& Y, double& X, double& Z) {
  const bool Ok = R.ReadNumber(Y) && R.ReadNumber(X) && R.ReadNumber(Z);
  if (Ok) R.SkipLine();
  return Ok;
}

// What the first pass learns of one piece of the text. Lines are counted as the reader
// goes (a corner whose numbers run on to later lines counts once).
struct TPiece {
  std::int64_t Begin = 0, Stop = 0;  // reads the lines that start in [Begin, Stop)
  long long Lines = 0, Corners = 0;
  long long BadLine = 0;  // the first line whose corner cannot be read, 0 for none
  // The first empty line inside a triangle, for each count of corners (mod 3) that come
  // before the piece; 0 for none.
  long long LooseEmptyLine[3] = {0, 0, 0};
  double MinY = 1e99, MinX = 1e99, MaxY = -1e99, MaxX = -1e99;
  std::int64_t EndedAt = 0;  // where the piece's last line ended
  TCornerStore Store;
  bool Merged = false;  // its corners went into a model, and the store gave them back

  // Forgets what was read, to read the piece again from another start.
  void Reset(std::int64_t NewBegin, std::int64_t NewStop) {
    Begin = NewBegin;
    Stop = NewStop;
    Lines = Corners = BadLine = 0;
    LooseEmptyLine[0] = LooseEmptyLine[1] = LooseEmptyLine[2] = 0;
    MinY = MinX = 1e99;
    MaxY = MaxX = -1e99;
    Store.Clear();
    Merged = false;
  }
};

// Reads the piece's lines from Begin, keeping every corner; stops at the first
// unreadable corner.
void ReadPiece(const TCoordReader& Whole, TPiece& S) {
  TCoordReader R(Whole, S.Begin, Whole.Limit());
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

// Feeds a piece's kept corners into the model, three to a triangle, in order (k and V
// carry an unfinished triangle on to the next piece), giving each block back once it is
// merged.
void MergePiece(TPiece& P, conv::TKelvaneTINModel& Model, int& k, int (&V)[3],
                std::vector<std::int32_t>& Numbers) {
  P.Merged = true;
  for (size_t b = 0; b < P.Store.BlockCount(); ++b) {
    const TCornerStore::TBlock& B = P.Store.Block(b);
    Numbers.resize(B.Count);
    Model.Vertices.AddVertices(B.Corners, B.Count, Numbers.data());
    P.Store.Release(b);
    for (const std::int32_t N : Numbers) {
      V[k++] = N;
      if (k == 3) {
        Model.Triangles.AddTriangle(V[0], V[1], V[2]);
        k = 0;
      }
    }
  }
}

// Texts are read in pieces of at least this size, at most PieceCount of them.
constexpr std::int64_t PieceMinimum = std::int64_t{8} << 20;
constexpr std::int64_t PieceCount = 16;

}  // namespace

std::string OutputFileName(const std::vector<std::string>& Args) {
  std::string Name = Args.size() >= 2 ? Args[1] : Args[0];
  const size_t Slash = Name.rfind('/');
  const size_t Dot = Name.rfind('.');
  if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash)) Name.erase(Dot);
  return Name + ".kvx";
}

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromText(TCoordReader& Reader,
                                                           const std::string& InputName,
                                                           std::ostream& Out,
                                                           std::int64_t PieceLength) {
  Reader.ScanForLineMode();
  const std::int64_t Limit = Reader.Limit();

  // First pass: read and check every corner line, keep the corners and measure the plan
  // extents; second pass: merge the kept corners into the model. A large text is read in
  // pieces, each from a line start. A piece's reading holds only if the piece before it
  // ended its last line right where the piece begins; when a corner ran on across that
  // point, the piece is read again from where the one before it ended.
  if (PieceLength < 0) PieceLength = std::max(PieceMinimum, (Limit + PieceCount - 1) / PieceCount);
  std::vector<TPiece> Pieces(1);
  if (PieceLength > 0)
    for (std::int64_t At = PieceLength; At < Limit; At += PieceLength) {
      const std::int64_t Start = Reader.LineStartFrom(At);
      if (Start < 0) break;
      if (Start <= Pieces.back().Begin) continue;
      Pieces.emplace_back().Begin = Start;
      At = Start;
    }
  for (size_t i = 0; i < Pieces.size(); ++i)
    Pieces[i].Stop = i + 1 < Pieces.size() ? Pieces[i + 1].Begin : Limit;

  // The passes overlap: helper threads read the pieces (each taking the next unread
  // one) while this thread checks them in order and merges each checked piece into the
  // model. Nothing is written unless every line reads, so the outcome is that of two
  // passes one after the other. When all pieces are read, the helpers ready memory for
  // what follows.
  const size_t N = Pieces.size();
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<char> Done(N, 0);  // read by a helper
  std::atomic<size_t> NextToRead{1};
  bool Stop = false;  // the helpers should stop: an error, or the merge is over
  size_t MergedPieces = 0;
  const size_t ReadAhead = 2 + TaskThreads();
  std::exception_ptr HelperError;
  std::unique_ptr<conv::TKelvaneTINModel> Model;
  conv::TKelvaneTINModel* Shared = nullptr;  // the model, once the helpers may use it
  size_t PrepareVertices = 0, PrepareBytes = 0;
  auto Helper = [&] {
    try {
      for (size_t i; (i = NextToRead.fetch_add(1)) < N;) {
        {
          // Kept corners cost memory: read only a few pieces ahead of the merge.
          std::unique_lock<std::mutex> Hold(Lock);
          Changed.wait(Hold, [&] { return Stop || i < MergedPieces + ReadAhead; });
          if (Stop) return;
        }
        ReadPiece(Reader, Pieces[i]);
        std::lock_guard<std::mutex> Hold(Lock);
        Done[i] = 1;
        Changed.notify_all();
        if (Stop) return;
      }
      // Ready the room of the vertices to come (about one per six corners in a mesh),
      // then the memory of the neighbour search, as far as the corner blocks given back
      // do not provide it; only while the merge goes on.
      std::unique_lock<std::mutex> Hold(Lock);
      while (!Stop) {
        const size_t Count = PrepareVertices, Bytes = PrepareBytes;
        conv::TKelvaneTINModel* M = Shared;
        Hold.unlock();
        const bool Added =
            (M && M->Vertices.PrepareRoom(Count)) || (Bytes > 0 && PrepareHugeBlock(Bytes));
        Hold.lock();
        if (!Added && !Stop) Changed.wait(Hold);
      }
    } catch (...) {
      std::lock_guard<std::mutex> Hold(Lock);
      HelperError = std::current_exception();
      Stop = true;
      Changed.notify_all();
    }
  };
  std::vector<std::thread> Helpers;
  auto StopHelpers = [&] {
    {
      std::lock_guard<std::mutex> Hold(Lock);
      Stop = true;
    }
    Changed.notify_all();
    for (std::thread& T : Helpers) T.join();
    Helpers.clear();
  };
  struct TJoin {
    decltype(StopHelpers)& Stop;
    ~TJoin() { Stop(); }
  } JoinOnExit{StopHelpers};
  for (unsigned t = 1; t < TaskThreads() && t < N; ++t) {
    try {
      Helpers.emplace_back(Helper);
    } catch (const std::system_error&) {
      break;  // fewer helpers, or none: this thread reads what they do not
    }
  }

  // Checks pieces in order, as far as they are read (and at least up to piece Need - 1):
  // each must begin where the one before it ended, or is read again from there. False
  // after printing a read error.
  size_t Checked = 0;
  long long Lines = 0, Corners = 0, LooseLine = 0;
  double MinY = 1e99, MinX = 1e99, MaxY = -1e99, MaxX = -1e99;
  auto CheckPieces = [&](size_t Need) -> bool {
    while (Checked < N) {
      {
        std::unique_lock<std::mutex> Hold(Lock);
        if (!Done[Checked]) {
          if (Checked >= Need) return true;
          if (Helpers.empty() || HelperError) {
            // Nobody else will read it.
            Hold.unlock();
            if (HelperError) std::rethrow_exception(HelperError);
            ReadPiece(Reader, Pieces[Checked]);
            Hold.lock();
            Done[Checked] = 1;
          } else {
            Changed.wait(Hold, [&] { return Done[Checked] || HelperError; });
            continue;
          }
        }
      }
      TPiece& P = Pieces[Checked];
      if (Checked > 0 && P.Begin != Pieces[Checked - 1].EndedAt) {
        const std::int64_t Begin = Pieces[Checked - 1].EndedAt;
        P.Reset(Begin, std::max(Begin, P.Stop));
        ReadPiece(Reader, P);
      }
      if (P.BadLine != 0) {
        Out << "Error reading line " << Lines + P.BadLine << '\n';
        return false;
      }
      if (LooseLine == 0 && P.LooseEmptyLine[Corners % 3] != 0)
        LooseLine = Lines + P.LooseEmptyLine[Corners % 3];
      Lines += P.Lines;
      Corners += P.Corners;
      MinY = std::min(MinY, P.MinY);
      MinX = std::min(MinX, P.MinX);
      MaxY = std::max(MaxY, P.MaxY);
      MaxX = std::max(MaxX, P.MaxX);
      ++Checked;
    }
    return true;
  };
  auto Expected = [&](double Count) {
    return static_cast<int>(std::clamp(Count, 0.0, static_cast<double>(0x3FFFFFFF)));
  };

  // Piece 0 is read here, so that merging can begin at once. The index is set up for
  // the extents of the pieces checked so far, with the count of corners the whole text
  // will likely hold; once all pieces are checked, it must suit the extents of all.
  ReadPiece(Reader, Pieces[0]);
  Done[0] = 1;
  if (!CheckPieces(1)) return nullptr;
  Model = std::make_unique<conv::TKelvaneTINModel>();
  const std::int64_t ReadSoFar = std::max<std::int64_t>(Pieces[Checked - 1].EndedAt, 1);
  const int Likely = Expected(static_cast<double>(Corners) * static_cast<double>(Limit) /
                              static_cast<double>(ReadSoFar));
  Model->Vertices.SetUpIndex(Likely, CoincidenceTolerance, MaxY, MaxX, MinY, MinX);
  {
    std::lock_guard<std::mutex> Hold(Lock);
    Shared = Model.get();
    PrepareVertices = static_cast<size_t>(Likely) / 5;
  }
  Changed.notify_all();
  int k = 0;
  int V[3];
  std::vector<std::int32_t> Numbers;
  bool Suits = false;  // the index is known to suit the whole text
  for (size_t i = 0; i < N; ++i) {
    if (!CheckPieces(i + 1)) return nullptr;
    if (!Suits && Checked == N) {
      if (!Model->Vertices.IndexSuits(MaxY, MaxX, MinY, MinX)) break;
      Suits = true;
      {
        std::lock_guard<std::mutex> Hold(Lock);
        // The neighbour search takes 16 bytes a corner; the index, given back after the
        // merge, provides about half of them.
        PrepareBytes = static_cast<size_t>(Corners) * 8;
      }
      Changed.notify_all();
    }
    MergePiece(Pieces[i], *Model, k, V, Numbers);
    {
      std::lock_guard<std::mutex> Hold(Lock);
      MergedPieces = i + 1;
    }
    Changed.notify_all();
  }
  if (!CheckPieces(N)) return nullptr;
  // Read errors anywhere come before this one.
  if (LooseLine != 0) {
    Out << "Expected coordinates at line " << LooseLine << '\n';
    return nullptr;
  }
  if (!Suits) {
    // The whole text needs another index: merge everything again.
    StopHelpers();
    Model = std::make_unique<conv::TKelvaneTINModel>();
    Model->Vertices.SetUpIndex(Expected(static_cast<double>(Corners)), CoincidenceTolerance, MaxY,
                               MaxX, MinY, MinX);
    k = 0;
    for (TPiece& P : Pieces) {
      if (P.Merged) {
        // Its corners were given back: the piece reads the same again.
        const std::int64_t Begin = P.Begin, Stop = P.Stop;
        P.Reset(Begin, Stop);
        ReadPiece(Reader, P);
      }
      MergePiece(P, *Model, k, V, Numbers);
    }
  }
  StopHelpers();
  Model->Vertices.ReleaseIndex();

  if (Model->Triangles.Count() == 0) {
    Out << "No triangles found in " << InputName << "; nothing written\n";
    return nullptr;
  }
  Model->BuildNeighbours();
  Model->BuildEdges();
  Model->BuildStartPoints();
  return Model;
}

int RunCoordsToKVX(const std::vector<std::string>& Args, std::ostream& Out) {
  Out << "ASCII to Kelvane KVX Converter\n";
  if (Args.empty()) {
    for (const char* Line : UsageLines) Out << Line << '\n';
    return 0;
  }
  try {
    const std::string& InputName = Args[0];
    std::unique_ptr<conv::TKelvaneTINModel> Model;
    {
      auto Input = OpenInput(InputName);
      TCoordReader Reader(Input.get());
      Model = BuildModelFromText(Reader, InputName, Out);
    }
    if (!Model) return 1;
    const std::string OutputName = OutputFileName(Args);
    TSafeOutputFile Output(OutputName);
    TBufferedWriteStream Buffered(Output.Stream());
    Model->SaveToStream(Buffered);
    Buffered.Flush();
    Buffered.Flush();
    Output.Commit();
    Out << Model->Header.NumberOfTriangles << " triangles written to " << OutputName << '\n';
    return 0;
  } catch (const std::bad_alloc&) {
    Out << "Out of memory\n";
    return 1;
  } catch (const std::exception& E) {
    Out << E.what() << '\n';
    return 1;
  }
}
