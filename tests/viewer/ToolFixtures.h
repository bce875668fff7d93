// Models for the tool window tests, written as KVX files and loaded by the real loader,
// and a stand-in for the main window that wires the three tool windows as it does.
#pragma once

#include <QString>
#include <cstddef>
#include <ostream>
#include <vector>

#include "HeaderInfo.h"
#include "HealthCheck.h"
#include "TINModel.h"
#include "TriInfo.h"
#include "modelfile/KVXFixture.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& S, std::ostream* Out) { *Out << '"' << S.toStdString() << '"'; }

namespace tools_test {

// A strip of Cells square cells (10 units) on survey coordinates, two anticlockwise
// triangles per cell, neighbours linked: triangle 2i+1 is the lower right half of cell i,
// 2i+2 the upper left. Numbers: bottom vertex i is 2i+1, top vertex i is 2i+2.
inline TFixture Strip(int Cells) {
  TFixture F;
  F.OffsetE = 500000;
  F.OffsetN = 4000000;
  F.Name = "Strip";
  for (int i = 0; i <= Cells; ++i) {
    F.Vertices.push_back({500000.0 + 10 * i, 4000000.0, 100.0 + i});
    F.Vertices.push_back({500000.0 + 10 * i, 4000010.0, 200.0 + i});
  }
  const auto B = [](int i) { return 2 * i + 1; };
  const auto T = [](int i) { return 2 * i + 2; };
  for (int i = 0; i < Cells; ++i) {
    const int Lower = 2 * i + 1, Upper = 2 * i + 2;
    F.Triangles.push_back({B(i), B(i + 1), T(i + 1), -1, i + 1 < Cells ? Upper + 2 : -1, Upper});
    F.Triangles.push_back({B(i), T(i + 1), T(i), Lower, -1, i > 0 ? Lower - 2 : -1});
  }
  return F;
}

// Count separate thin triangles without neighbours: one "Thin triangle" row each.
inline TFixture ThinTriangles(int Count) {
  TFixture F;
  F.Name = "Thin";
  for (int k = 0; k < Count; ++k) {
    F.Vertices.push_back({1000.0 * k, 0, 0});
    F.Vertices.push_back({1000.0 * k + 100, 0, 0});
    F.Vertices.push_back({1000.0 * k + 50, 0.4, 0});
    F.Triangles.push_back({3 * k + 1, 3 * k + 2, 3 * k + 3, -1, -1, -1});
  }
  return F;
}

inline std::vector<std::uint8_t> Bytes(const TFixture& F) { return F.Bytes(); }

// What the main window does with its tool windows: the same wiring and load sequence,
// with the map's selection reduced to a pointer.
class TMainStandIn {
 public:
  TMainStandIn() : TriInfo(&Main), HeaderInfo(&Main), HealthCheck(&Main) {
    Main.setGeometry(301, 107, 515, 392);
    TriInfo.Events().OnSelectTriangle = [this](TTriangle* T) { SelectTriangle(T); };
    TriInfo.Events().OnClose = [this] { TriInfoChecked = false; };
    TriInfo.SetModel(&Model);
    TriInfo.Events().OnZoomToTriangle = [this] { ++ZoomRequests; };
    HeaderInfo.Events().OnClose = [this] { FileHeaderChecked = false; };
    HealthCheck.Events().OnSelectTriangle = [this](TTriangle* T) { SelectTriangle(T); };
    HealthCheck.Events().OnZoomToTriangle = [this] { ++ZoomRequests; };
  }

  void Load(const std::vector<std::uint8_t>& FileBytes) {
    Selected = nullptr;
    TriInfo.ResetTriangleInfo();
    TMemoryStream S(FileBytes.data(), FileBytes.size());
    Model.LoadFromStream(S);
    HeaderInfo.ShowHeader(Model.Header());
    HealthCheck.CheckModel(Model);
  }
  void Load(const TFixture& F) { Load(F.Bytes()); }

  void SelectTriangle(TTriangle* T) {
    ++SelectRequests;
    Selected = T;
    if (T) TriInfo.ShowTriangle(T);
  }
  // A click on triangle Number in the map.
  void Pick(int Number) { SelectTriangle(Model.Triangles().Triangle(Number - 1)); }
  TTriangle* Triangle(int Number) const { return Model.Triangles().Triangle(Number - 1); }

  TKelvaneTINModel Model;
  QWidget Main;
  TfrmTriInfo TriInfo;
  TfrmHeaderInfo HeaderInfo;
  TfrmHealthCheck HealthCheck;
  TTriangle* Selected = nullptr;
  int SelectRequests = 0, ZoomRequests = 0;
  bool TriInfoChecked = true, FileHeaderChecked = true;
};

}  // namespace tools_test
