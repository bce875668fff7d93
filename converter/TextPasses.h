// Both passes over a coordinates text: the first reads and checks every corner line,
// keeps the corners and measures the plan extents; the second merges the kept corners
// into a model, three to a triangle, in input order.
//
// A large text is read in pieces, each from a line start, by helper threads (each takes
// the next unread piece) a few pieces ahead of this thread, which checks the pieces in
// order and merges each checked piece. A piece's reading holds only if the piece before
// it ended its last line right where the piece begins; when a corner ran on across that
// point, the piece is read again from where the one before it ended. Nothing comes out
// unless every line reads, so the outcome (model, messages, line numbers) is that of
// two passes one after the other, whatever the pieces and threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "ConvertProgress.h"
#include "CoordReader.h"
#include "CornerStore.h"
#include "KVXModel.h"

class TTextPasses {
 public:
  // Reader has been scanned for its line mode. PieceLength as for BuildModelFromText.
  TTextPasses(const TCoordReader& Reader, std::int64_t PieceLength);
  ~TTextPasses();
  TTextPasses(const TTextPasses&) = delete;
  TTextPasses& operator=(const TTextPasses&) = delete;

  // The merged model (neighbours not yet linked), or null after printing the message of
  // the first unreadable line or of an empty line inside a triangle.
  std::unique_ptr<conv::TKelvaneTINModel> Run(std::ostream& Out);

 private:
  // What the first pass learns of one piece of the text. Lines are counted as the
  // reader goes (a corner whose numbers run on to later lines counts once).
  struct TPiece {
    std::int64_t Begin = 0, Stop = 0;  // reads the lines that start in [Begin, Stop)
    long long Lines = 0, Corners = 0;
    long long BadLine = 0;  // the first line whose corner cannot be read, 0 for none
    // The first empty line inside a triangle, for each count of corners (mod 3) that
    // come before the piece; 0 for none.
    long long LooseEmptyLine[3] = {0, 0, 0};
    double MinY = 1e99, MinX = 1e99, MaxY = -1e99, MaxX = -1e99;
    std::int64_t EndedAt = 0;  // where the piece's last line ended
    TCornerStore Store;

    // Forgets what was read, to read the piece again from another start.
    void Reset(std::int64_t NewBegin, std::int64_t NewStop);
  };

  void ReadPiece(TPiece& P) const;
  void ReadPieceAgain(TPiece& P, std::int64_t Begin) const;
  void MergePiece(TPiece& P, conv::TKelvaneTINModel& Model);
  // Checks pieces in order, as far as they are read and at least up to piece Need - 1.
  // False after printing a read error.
  bool CheckPieces(size_t Need, std::ostream& Out);
  void Helper();
  void StartHelpers();
  void StopHelpers();
  // Lets the helpers ready Room bytes of the room of the model's vertices (once no piece
  // is left to read).
  void ShareWithHelpers(conv::TKelvaneTINModel* Model, size_t Room);

  const TCoordReader& FReader;
  std::vector<TPiece> FPieces;

  // Shared with the helpers, under FLock.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<char> FDone;  // piece read
  std::atomic<size_t> FNextToRead{1};
  bool FStop = false;  // the helpers should stop: an error, or the merge is over
  size_t FMergedPieces = 0;
  size_t FReadAhead = 4;
  std::exception_ptr FHelperError;
  conv::TKelvaneTINModel* FShared = nullptr;
  size_t FPrepareRoom = 0;
  std::vector<std::thread> FHelpers;

  // What the pieces checked so far hold.
  size_t FChecked = 0;
  long long FLines = 0, FCorners = 0, FLooseLine = 0;
  double FMinY = 1e99, FMinX = 1e99, FMaxY = -1e99, FMaxX = -1e99;

  // The merge's unfinished triangle, carried from piece to piece.
  int FK = 0;
  int FV[3] = {0, 0, 0};
  std::vector<std::int32_t> FNumbers;

  // The progress line of the run under way, ended before a message is printed.
  TConvertProgress* FProgress = nullptr;
};
