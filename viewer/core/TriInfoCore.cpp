/*
 * Formats one triangle's number, corners, direction and neighbours as text, and keeps a history of
 * visited list positions. User actions do not change the display directly: they raise a request
 * through FEvents, and the display and history follow when the owner calls ShowTriangle back.
 * Positions are turned into pointers only when a link or history entry is followed.
 */
#include "TriInfoCore.h"

#include <charconv>

#include "TriStore.h"
#include "TriangleLink.h"
#include "Utils.h"

// Value is written only on success. " +12 " gives 12, while "12x" fails because parsing stops
// before Last.
bool ParseTriangleNumber(const std::string& Text, int& Value) {
  const auto Blank = [](char C) { return C == ' ' || C == '\t'; };
  size_t Begin = 0, End = Text.size();
  while (Begin < End && Blank(Text[Begin])) ++Begin;
  while (End > Begin && Blank(Text[End - 1])) --End;
  if (Begin < End && Text[Begin] == '+') ++Begin;  // from_chars takes "-" only
  if (Begin == End) return false;
  const char* Last = Text.data() + End;
  int V = 0;
  const auto [Ptr, Err] = std::from_chars(Text.data() + Begin, Last, V);
  if (Err != std::errc() || Ptr != Last) return false;
  Value = V;
  return true;
}

void TTriInfoCore::Changed() {
  if (OnChanged) OnChanged();
}

void TTriInfoCore::ResetTriangleInfo() {
  FHistory.clear();
  FHistoryIndex = 0;
  DisplayTriangle(nullptr);
  Changed();
}

void TTriInfoCore::ShowTriangle(const TTriangle* T) {
  const int Position = FModel ? TrianglePosition(*FModel, T) : -1;
  if (Position < 0) return;
  DisplayTriangle(T);
  if (!FNavigating) AddToHistory(Position);
  Changed();
}

void TTriInfoCore::DisplayTriangle(const TTriangle* T) {
  if (T == nullptr) {
    FNumberText.clear();
    FPointsText.clear();
    FDirectionText.clear();
    for (std::string& S : FNeighbourText) S.clear();
    FNeighbourLink = {-1, -1, -1};
    FCurrentNumber = 0;
    return;
  }
  FNumberText = std::to_string(T->Number);
  FPointsText.clear();
  for (int Corner = 1; Corner <= 3; ++Corner) {
    const TTriVertex* V = T->Vertex(Corner);
    FPointsText += std::to_string(V->Number) + ": " + FormatFixed(V->X, 3) + ", " +
                   FormatFixed(V->Y, 3) + ", " + FormatFixed(V->Z, 3) + "\r\n";
  }
  FDirectionText = T->IsClockwise() ? "Clockwise" : "Anticlockwise";
  for (int Side = 1; Side <= 3; ++Side) {
    const TTriangle* N = T->Neighbour(Side);
    // FModel is non-null here, since ShowTriangle has already found T in it. A missing neighbour
    // stores -1, which NeighbourLink later resolves to nullptr.
    FNeighbourLink[Side - 1] = TrianglePosition(*FModel, N);
    FNeighbourText[Side - 1] = N ? std::to_string(N->Number) : "None";
  }
  FCurrentNumber = T->Number;
}

// With five entries and index 1, the resize to 3 keeps entries 0 and 1 and opens slot 2 for
// Position. An empty history also has index 0, hence its separate case.
void TTriInfoCore::AddToHistory(int Position) {
  // Everything after the current entry is dropped; entries are never merged.
  FHistory.resize(FHistory.empty() ? 1 : FHistoryIndex + 2);
  FHistoryIndex = static_cast<int>(FHistory.size()) - 1;
  FHistory[FHistoryIndex] = Position;
}

TTriangle* TTriInfoCore::NeighbourLink(int Side) const {
  return FModel ? TriangleAt(*FModel, FNeighbourLink[Side - 1]) : nullptr;
}

void TTriInfoCore::SelectTriangle(TTriangle* T) {
  if (FEvents.OnSelectTriangle) FEvents.OnSelectTriangle(T);
}

void TTriInfoCore::NeighbourClick(int Side) { SelectTriangle(NeighbourLink(Side)); }

void TTriInfoCore::GoToHistory(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FHistory.size()) || FModel == nullptr) return;
  TTriangle* T = TriangleAt(*FModel, FHistory[Index]);
  if (T == nullptr) return;  // the model lost it without a reset: nothing to go back to
  // Clears the flag on every exit, even if the callback throws; left set, it would stop
  // ShowTriangle from recording history.
  struct TNavigatingGuard {
    bool& Flag;
    ~TNavigatingGuard() { Flag = false; }
  } Guard{FNavigating};
  FNavigating = true;
  SelectTriangle(T);
  // Moved after the request, so the Changed that follows refreshes the arrows for the new index.
  FHistoryIndex = Index;
  Changed();
}

void TTriInfoCore::AcceptNumber(const std::string& Text) {
  int N = 0;
  // Unreadable text falls back to the current triangle; 0, when none is shown, fails the range
  // test below.
  if (!ParseTriangleNumber(Text, N)) N = FCurrentNumber;
  const int Count = FModel ? FModel->Triangles().Count() : 0;
  if (N >= 1 && N <= Count) {
    SelectTriangle(FModel->Triangles().Triangle(N - 1));
    return;
  }
  FNumberText = std::to_string(FCurrentNumber);
  Changed();
}

void TTriInfoCore::ZoomClick() {
  if (FEvents.OnZoomToTriangle) FEvents.OnZoomToTriangle();
}
