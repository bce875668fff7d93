// Terrain analyses on one KVX file, each figure against a measurement of the same run:
//   contours  TraceContours at about 20 levels against the model's load (target <= 1)
//   profile   SectionProfile corner to corner across the model, in milliseconds (< 50)
//   terrain_bench FILE [REPEATS]
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "Contours.h"
#include "Profile.h"
#include "TINModel.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: terrain_bench FILE [REPEATS]\n");
    return 1;
  }
  const int Repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  TKelvaneTINModel Model;
  const double Load = BestSeconds(Repeats, [&] { Model.LoadFromFile(argv[1]); });
  size_t Lines = 0;
  double Interval = 0;
  const double Contours = BestSeconds(Repeats, [&] {
    const TContourSet S = TraceContours(Model, {});
    Lines = S.Lines.size();
    Interval = S.Interval;
  });
  double MinX, MinY, MinZ, MaxX, MaxY, MaxZ;
  Model.Vertices().GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
  const double Levels = (MaxZ - MinZ) / Interval;
  size_t Samples = 0;
  const double Profile = BestSeconds(Repeats, [&] {
    // Slightly inside the corners, so the line starts on the model.
    const double DX = (MaxX - MinX) * 1e-3, DY = (MaxY - MinY) * 1e-3;
    Samples = SectionProfile(Model, {{MinX + DX, MinY + DY}, {MaxX - DX, MaxY - 2 * DY}}).size();
  });
  std::printf("triangles %d  load %.3f s\n", Model.Triangles().Count(), Load);
  std::printf("contours  %.3f s for %.0f levels, %zu lines: ratio to load %.2f (target <= 1)\n",
              Contours, Levels, Lines, Contours / Load);
  std::printf("profile   %.2f ms, %zu samples (target < 50 ms)\n", Profile * 1e3, Samples);
  return 0;
}
