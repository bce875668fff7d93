// Feeds arbitrary bytes to the viewer model's loader, then runs what the viewer runs on
// a loaded model: the health check, point searches (checked against the linear scan)
// and a rectangle query. Every refusal must carry one of the loader's messages and
// leave the previous model whole.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "HealthRules.h"
#include "TINModel.h"

namespace {
bool KnownMessage(const std::string& M) {
  return M == "File is not a Kelvane TIN Model." ||
         M == "Unable to read this version of Kelvane TIN Model file." ||
         M == "Sections of the file overlap." || M == "Stream read error" ||
         M.rfind("List index out of bounds (TKVX", 0) == 0;
}

// A small valid model: two triangles sharing a side.
std::vector<std::uint8_t> Previous() {
  TMemoryStream S;
  TKVXFileHeader H{};
  H.FileMajorVersion = 1;
  std::memcpy(H.FileSignature, kvx::Signature, sizeof H.FileSignature);
  H.MaximumEasting = H.MaximumNorthing = 10;
  H.VertexCoordinateSize = H.VertexValueSize = 8;
  H.VertexNumberSize = H.TriangleNumberSize = 4;
  H.StartOffsetOfVertices = kvx::HeaderSize;
  H.NumberOfVertices = 4;
  H.VertexRecordSize = 24;
  H.StartOffsetOfTriangles = kvx::HeaderSize + 4 * 24;
  H.NumberOfTriangles = 2;
  H.TriangleRecordSize = 24;
  H.StartOffsetOfEdgeList = H.StartOffsetOfTriangles + 2 * 24;
  S.WriteBuffer(&H, sizeof H);
  const double V[4][3] = {{0, 0, 1}, {0, 10, 2}, {10, 10, 3}, {10, 0, 4}};  // Y, X, Z
  for (const auto& P : V)
    for (const double D : P) WriteReal(S, 8, D);
  const int T[2][6] = {{1, 2, 3, -1, -1, 2}, {1, 3, 4, 1, -1, -1}};
  for (const auto& R : T)
    for (const int N : R) WriteNumber(S, N, 4);
  return S.Bytes();
}

void Check(const TKelvaneTINModel& M) {
  THealthCheckRows Rows;
  const int Count = CheckModel(M.Header(), M, Rows);
  if (Count != static_cast<int>(Rows.Rows.size())) __builtin_trap();

  // Corners, side midpoints, centroids of the first triangles, and a few far points.
  std::vector<std::pair<double, double>> Points = {{0, 0}, {1e300, -1e300}, {NAN, 0}};
  const int NT = M.Triangles().Count();
  for (int i = 0; i < NT && i < 8; ++i) {
    const TTriangle* T = M.Triangles().Triangle(i);
    double CX = 0, CY = 0;
    for (int K = 1; K <= 3; ++K) {
      const TTriVertex* A = T->Vertex(K);
      const TTriVertex* B = T->Vertex(NextCorner(K));
      Points.push_back({A->X, A->Y});
      Points.push_back({(A->X + B->X) / 2, (A->Y + B->Y) / 2});
      CX += A->X / 3;
      CY += A->Y / 3;
    }
    Points.push_back({CX, CY});
  }
  for (const auto& [X, Y] : Points) {
    double Z1 = 7, Z2 = 7;
    if (M.FindTriangle(X, Y, Z1) != M.FindTriangleLinear(X, Y, Z2)) __builtin_trap();
    if (std::memcmp(&Z1, &Z2, sizeof Z1) != 0) __builtin_trap();
  }
  double MinX, MinY, MinZ, MaxX, MaxY, MaxZ;
  M.Vertices().GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
  std::vector<int> Positions;
  M.TrianglesInRect(MinX, MinY, (MinX + MaxX) / 2, (MinY + MaxY) / 2, Positions);
  for (size_t i = 1; i < Positions.size(); ++i)
    if (Positions[i - 1] >= Positions[i]) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, size_t Size) {
  static const std::vector<std::uint8_t> Good = Previous();
  TKelvaneTINModel M;
  TMemoryStream GoodStream(Good.data(), Good.size());
  M.LoadFromStream(GoodStream);
  const TTriangle* First = M.Triangles().Triangle(0);
  TMemoryStream S(Data, Size);
  try {
    M.LoadFromStream(S);
  } catch (const Exception& E) {
    if (!KnownMessage(E.what())) __builtin_trap();
    // The previous model is untouched.
    if (M.Triangles().Count() != 2 || M.Triangles().Triangle(0) != First ||
        First->Vertex(3) != M.Vertices().Vertex(2))
      __builtin_trap();
  }
  Check(M);
  return 0;
}
