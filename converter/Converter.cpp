#include "Converter.h"

#include <sys/stat.h>

#include <algorithm>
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

  // Forgets what was read, to read the piece again from another start.
  void Reset(std::int64_t NewBegin, std::int64_t NewStop) {
    Begin = NewBegin;
    Stop = NewStop;
    Lines = Corners = BadLine = 0;
    LooseEmptyLine[0] = LooseEmptyLine[1] = LooseEmptyLine[2] = 0;
    MinY = MinX = 1e99;
    MaxY = MaxX = -1e99;
    Store.Clear();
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

// The second pass, on two cores: this thread merges the kept corners into vertices a
// block at a time (in input order, as merging must be); a helper makes each block's
// triangles from its vertex numbers while the next block is merged, and in idle moments
// readies PrepareBytes of memory for the neighbour search. A last incomplete triangle
// is dropped.
void MergeCorners(std::vector<TPiece>& Pieces, conv::TKelvaneTINModel& Model, size_t PrepareBytes) {
  std::vector<std::pair<TPiece*, size_t>> Blocks;
  size_t Corners = 0;
  for (TPiece& P : Pieces)
    for (size_t b = 0; b < P.Store.BlockCount(); ++b) {
      Blocks.emplace_back(&P, b);
      Corners += P.Store.Block(b).Count;
    }
  constexpr size_t Slots = 4;  // blocks of numbers in flight
  std::vector<std::int32_t> Numbers[Slots];
  std::mutex Lock;
  std::condition_variable Changed;
  size_t Merged = 0, Made = 0;  // blocks done by each side
  bool Stop = false;            // one side failed
  std::exception_ptr HelperError;

  int k = 0;
  int V[3];
  auto MakeTriangles = [&](size_t i) {
    for (const std::int32_t N : Numbers[i % Slots]) {
      V[k++] = N;
      if (k == 3) {
        Model.Triangles.AddTriangle(V[0], V[1], V[2]);
        k = 0;
      }
    }
  };
  auto Helper = [&] {
    try {
      for (size_t i = 0; i < Blocks.size(); ++i) {
        {
          std::unique_lock<std::mutex> Hold(Lock);
          while (Merged <= i && !Stop) {
            // While waiting anyway: ready the room of the vertices to come (about one
            // per six corners in a mesh), then the memory of the neighbour search, as
            // far as blocks of corners merged already do not provide it.
            Hold.unlock();
            const bool Added =
                Model.Vertices.PrepareRoom(Corners / 5) || PrepareHugeBlock(PrepareBytes);
            Hold.lock();
            if (!Added && Merged <= i && !Stop) Changed.wait(Hold);
          }
          if (Stop) return;
        }
        MakeTriangles(i);
        {
          std::lock_guard<std::mutex> Hold(Lock);
          Made = i + 1;
        }
        Changed.notify_all();
      }
    } catch (...) {
      std::lock_guard<std::mutex> Hold(Lock);
      HelperError = std::current_exception();
      Stop = true;
      Changed.notify_all();
    }
  };
  std::thread Worker;
  try {
    Worker = std::thread(Helper);
  } catch (const std::system_error&) {
    // No second thread: this one makes the triangles too.
  }
  const bool Alone = !Worker.joinable();
  try {
    for (size_t i = 0; i < Blocks.size(); ++i) {
      if (!Alone) {
        std::unique_lock<std::mutex> Hold(Lock);
        Changed.wait(Hold, [&] { return Stop || i < Made + Slots; });
        if (Stop) break;
      }
      auto [Piece, b] = Blocks[i];
      const TCornerStore::TBlock& B = Piece->Store.Block(b);
      Numbers[i % Slots].resize(B.Count);
      Model.Vertices.AddVertices(B.Corners, B.Count, Numbers[i % Slots].data());
      Piece->Store.Release(b);
      if (Alone) {
        MakeTriangles(i);
        continue;
      }
      {
        std::lock_guard<std::mutex> Hold(Lock);
        Merged = i + 1;
      }
      Changed.notify_all();
    }
  } catch (...) {
    {
      std::lock_guard<std::mutex> Hold(Lock);
      Stop = true;
    }
    Changed.notify_all();
    if (Worker.joinable()) Worker.join();
    throw;
  }
  if (!Alone) Worker.join();
  if (HelperError) std::rethrow_exception(HelperError);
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
  // extents. A large text is read in pieces at once, each from a line start. A piece's
  // reading holds only if the piece before it ended its last line right where the piece
  // begins; when a corner ran on across that point, the piece is read again from where
  // the one before it ended.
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
  // Each thread takes the next unread piece, so a slower core simply reads fewer.
  RunTasks(Pieces.size(), [&](size_t i) { ReadPiece(Reader, Pieces[i]); });

  long long Lines = 0, Corners = 0, LooseLine = 0;
  double MinY = 1e99, MinX = 1e99, MaxY = -1e99, MaxX = -1e99;
  for (size_t i = 0; i < Pieces.size(); ++i) {
    TPiece& P = Pieces[i];
    if (i > 0 && P.Begin != Pieces[i - 1].EndedAt) {
      const std::int64_t Begin = Pieces[i - 1].EndedAt;
      P.Reset(Begin, std::max(Begin, P.Stop));
      ReadPiece(Reader, P);
    }
    if (P.BadLine != 0) {
      Out << "Error reading line " << Lines + P.BadLine << '\n';
      return nullptr;
    }
    if (LooseLine == 0 && P.LooseEmptyLine[Corners % 3] != 0)
      LooseLine = Lines + P.LooseEmptyLine[Corners % 3];
    Lines += P.Lines;
    Corners += P.Corners;
    MinY = std::min(MinY, P.MinY);
    MinX = std::min(MinX, P.MinX);
    MaxY = std::max(MaxY, P.MaxY);
    MaxX = std::max(MaxX, P.MaxX);
  }
  // Read errors anywhere come before this one.
  if (LooseLine != 0) {
    Out << "Expected coordinates at line " << LooseLine << '\n';
    return nullptr;
  }

  auto Model = std::make_unique<conv::TKelvaneTINModel>();
  const int Expected = Corners > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(Corners);
  Model->Vertices.SetUpIndex(Expected, CoincidenceTolerance, MaxY, MaxX, MinY, MinX);

  // Second pass: the kept corners go into the model, three to a triangle, in input
  // order. The memory readied meanwhile is what the neighbour search fills: a copy of
  // each corner and a list entry of 12 bytes for it.
  MergeCorners(Pieces, *Model, static_cast<size_t>(Corners) * 16);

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
