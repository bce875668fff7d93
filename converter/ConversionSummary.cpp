/*
 * Holds a run's messages back until its status is known, and describes a finished model in one
 * line by walking its triangles once and sorting a key for each side.
 */
#include "ConversionSummary.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "KVXModel.h"

int RunQuietly(std::ostream& Out, const std::function<int(std::ostream&)>& Body) {
  std::ostringstream Held;
  const int Status = Body(Held);
  if (Status != 0) Out << Held.str();
  return Status;
}

std::string ConversionSummaryText(const conv::TKelvaneTINModel& Model, long long CornersRead) {
  const int NT = Model.Triangles.Count();
  long long Open = 0;
  // Sides as vertex number pairs, lower first: equal keys are one side.
  std::vector<std::uint64_t> Sides;
  Sides.reserve(static_cast<size_t>(NT) * 3);
  for (int n = 1; n <= NT; ++n) {
    const conv::TKVXTriangle& T = *Model.Triangles.TriangleByNumber(n);
    for (int k = 0; k < 3; ++k) {
      Open += T.NeighbourNumber[k] == -1;
      const auto A = static_cast<std::uint32_t>(T.VertexNumber[k]);
      const auto B = static_cast<std::uint32_t>(T.VertexNumber[(k + 1) % 3]);
      // Sides 7-3 and 3-7 of two triangles both become 3 << 32 | 7, so sorting brings them
      // together.
      Sides.push_back(std::uint64_t{std::min(A, B)} << 32 | std::max(A, B));
    }
  }
  std::sort(Sides.begin(), Sides.end());
  long long NonManifold = 0;
  for (size_t a = 0; a < Sides.size();) {
    size_t b = a;
    while (b < Sides.size() && Sides[b] == Sides[a]) ++b;
    // Two equal keys are an ordinary shared side; a side with four triangles counts once.
    NonManifold += b - a >= 3;
    a = b;
  }
  std::ostringstream S;
  // Three corners make a triangle: 12 read and 3 kept give 12 / 3 - 3 = 1 dropped.
  S << "Summary: " << CornersRead << " corners read, " << Model.Vertices.Count()
    << " vertices after merging, " << CornersRead / 3 - NT << " degenerate triangles dropped, "
    << Open << " open sides, " << NonManifold << " non-manifold sides";
  return S.str();
}
