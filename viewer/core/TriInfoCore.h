// The behaviour of the triangle info window without any widget: what it displays for a
// triangle, its history with Back and Forward, the typed triangle number, and the
// requests it sends to the main window. The window (TriInfo.h) renders these texts.
//
// The core never selects anything: every navigation is a request through
// Events().OnSelectTriangle, after which the main window calls ShowTriangle back.
//
// References: Model is not owned and lives for the whole run. History entries and
// neighbour links are list positions in Model, resolved only when followed, so none of
// them can reach a triangle of a cleared model; ResetTriangleInfo (before every load)
// drops them all.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ToolLinks.h"

class TTriangleMesh;

class TTriInfoCore {
 public:
  explicit TTriInfoCore(TToolWindowEvents& Events) : FEvents(Events) {}
  TTriInfoCore(const TTriInfoCore&) = delete;
  TTriInfoCore& operator=(const TTriInfoCore&) = delete;

  // Runs after every change of the displayed texts or the buttons' state.
  std::function<void()> OnChanged;

  void SetModel(const TTriangleMesh* Model) { FModel = Model; }
  const TTriangleMesh* Model() const { return FModel; }

  // Empty history, both arrows disabled, nothing displayed.
  void ResetTriangleInfo();
  // Displays T and, unless a Back or Forward step is under way, appends it to the
  // history after the current entry. T must be a triangle of Model; anything else
  // (none, no model, a foreign triangle) is ignored.
  void ShowTriangle(const TTriangle* T);

  // User actions.
  void NeighbourClick(int Side);  // 1..3; asks to select the label's link, also none
  void BackClick() { GoToHistory(FHistoryIndex - 1); }
  void ForwardClick() { GoToHistory(FHistoryIndex + 1); }
  // Enter in the number edit, or leaving it: select the triangle with that number, or
  // reject the text and display CurrentNumber again.
  void AcceptNumber(const std::string& Text);
  void ZoomClick();

  // Displayed state.
  const std::string& NumberText() const { return FNumberText; }
  // Three lines "Number: X, Y, Z", each ending in CR LF.
  const std::string& PointsText() const { return FPointsText; }
  const std::string& DirectionText() const { return FDirectionText; }
  const std::string& NeighbourText(int Side) const { return FNeighbourText[Side - 1]; }
  // The triangle the neighbour label of Side names, or nullptr.
  TTriangle* NeighbourLink(int Side) const;
  bool BackEnabled() const { return FHistoryIndex > 0; }
  bool ForwardEnabled() const { return FHistoryIndex + 1 < static_cast<int>(FHistory.size()); }

  // History: list positions in Model, and the current entry (0 when empty).
  const std::vector<int>& History() const { return FHistory; }
  int HistoryIndex() const { return FHistoryIndex; }
  bool Navigating() const { return FNavigating; }
  int CurrentNumber() const { return FCurrentNumber; }

 private:
  void DisplayTriangle(const TTriangle* T);
  void AddToHistory(int Position);
  void GoToHistory(int Index);
  void SelectTriangle(TTriangle* T);
  void Changed();

  TToolWindowEvents& FEvents;
  const TTriangleMesh* FModel = nullptr;
  std::vector<int> FHistory;
  int FHistoryIndex = 0;
  bool FNavigating = false;
  int FCurrentNumber = 0;

  std::string FNumberText, FPointsText, FDirectionText;
  std::array<std::string, 3> FNeighbourText;
  std::array<int, 3> FNeighbourLink = {-1, -1, -1};
};

// A whole decimal number with an optional sign and surrounding blanks, within 32 bits;
// false for anything else.
bool ParseTriangleNumber(const std::string& Text, int& Value);
