// Refilling the health check window, as a ratio against a measurement of the same run:
//   window    TfrmHealthCheck::CheckModel on a model with ~100,000 problem rows, the
//             window shown, then its pending events and a repaint of the grid
//   rules     the health-check rules alone, delivering the same rows into a plain list
//   per-row   for contrast: the same rows written cell by cell into a QTableWidget
// The model is a strip of N cells of thin triangles (2N triangle rows) under an all-zero
// header, so that every vertex but the origin is outside the limits (2N + 1 point rows).
//   tools_bench [N]
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "HealthCheck.h"
#include "HealthRules.h"
#include "TINModel.h"

namespace {

void FillThinStrip(TKelvaneTINModel& M, int Cells) {
  for (int i = 0; i <= Cells; ++i) {
    M.Vertices().Add(new TKVXVertex(100.0 * i, 0, 0));
    M.Vertices().Add(new TKVXVertex(100.0 * i, 0.1, 0));
  }
  const auto V = [&](int k) { return M.Vertices().Vertex(k); };
  for (int i = 0; i < Cells; ++i) {
    M.Triangles().Add(new TKVXTriangle(V(2 * i), V(2 * i + 2), V(2 * i + 3)));
    M.Triangles().Add(new TKVXTriangle(V(2 * i), V(2 * i + 3), V(2 * i + 1)));
  }
  for (int i = 0; i < M.Vertices().Count(); ++i) M.Vertices().Vertex(i)->Number = i + 1;
  for (int i = 0; i < M.Triangles().Count(); ++i) M.Triangles().Triangle(i)->Number = i + 1;
}
}  // namespace

int main(int argc, char** argv) {
  const int Cells = argc > 1 ? std::atoi(argv[1]) : 25000;
  QApplication App(argc, argv);
  TKelvaneTINModel Model;
  FillThinStrip(Model, Cells);

  TfrmHealthCheck Window(nullptr);
  Window.SetVisible(true);
  QApplication::processEvents();

  int Rows = 0;
  const double Rules = BestSeconds(5, [&] {
    THealthCheckRows List;
    Rows = CheckModel(Model.Header(), Model, List);
  });
  const double Refill = BestSeconds(5, [&] {
    Window.CheckModel(Model);
    QApplication::processEvents();
    Window.StringGrid->viewport()->repaint();
  });
  if (Window.Core().ProblemCount() != Rows) {
    std::fprintf(stderr, "row counts differ: %d against %d\n", Window.Core().ProblemCount(), Rows);
    return 1;
  }
  const double PerRow = BestSeconds(1, [&] {
    THealthCheckRows List;
    CheckModel(Model.Header(), Model, List);
    QTableWidget Grid(2, 2);
    Grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    int Row = 1;
    for (const THealthCheckRows::TRow& R : List.Rows) {
      if (Row >= Grid.rowCount()) Grid.setRowCount(Row + 5);
      Grid.setItem(Row, 0, new QTableWidgetItem(QString::fromStdString(R.Entity)));
      Grid.setItem(Row, 1, new QTableWidgetItem(QString::fromStdString(R.Problem)));
      ++Row;
    }
  });

  std::printf("health check window refill, %d problem rows (%d triangles)\n", Rows,
              Model.Triangles().Count());
  std::printf("  rules into a row list   %8.1f ms  (baseline)\n", Rules * 1e3);
  std::printf("  window refill           %8.1f ms  ratio %.2f\n", Refill * 1e3, Refill / Rules);
  std::printf("  QTableWidget per row    %8.1f ms  ratio %.2f\n", PerRow * 1e3, PerRow / Rules);
  return 0;
}
