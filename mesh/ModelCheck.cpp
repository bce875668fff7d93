#include "ModelCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace {

// Distinct vertices closer than this in each coordinate should have been merged: the
// converter's merge tolerance.
constexpr double MergeTolerance = 0.001;
// A little wider than the tolerance, so that two vertices within it, after the rounding
// of the division, lie in the same or neighbouring columns.
constexpr double ColumnWidth = MergeTolerance * 1.0078125;

double Min3(double A, double B, double C) { return std::min({A, B, C}); }
double Max3(double A, double B, double C) { return std::max({A, B, C}); }

std::string Num(double V) {
  char Buf[32];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, R.ptr);
}

void PlanCentre(const TTriangle& T, double& X, double& Y) {
  X = (T.Vertex(1)->X + T.Vertex(2)->X + T.Vertex(3)->X) / 3;
  Y = (T.Vertex(1)->Y + T.Vertex(2)->Y + T.Vertex(3)->Y) / 3;
}

// Progress over the phases of the check, and its cancellation.
class TRun {
 public:
  TRun(const TModelCheckControl& C, std::vector<TModelFinding>& Out) : FC(C), Findings(Out) {}
  bool Cancelled() const { return FC.Cancel && FC.Cancel->load(std::memory_order_relaxed); }
  // Work item I of N in the phase spanning percents From..To; cheap enough per item.
  bool Step(std::int64_t I, std::int64_t N, int From, int To) {
    if ((I & 4095) != 0) return true;
    if (FC.OnProgress && N > 0) {
      const int P = From + static_cast<int>((To - From) * I / N);
      if (P != FLast) FC.OnProgress(FLast = P);
    }
    return !Cancelled();
  }
  void Add(TFindingKind Kind, int Triangle, int Vertex, double X, double Y, std::string Detail) {
    Findings.push_back(
        TModelFinding{Kind, FindingKindName(Kind), Triangle, Vertex, X, Y, std::move(Detail)});
  }

 private:
  const TModelCheckControl& FC;
  int FLast = -1;

 public:
  std::vector<TModelFinding>& Findings;
};

// Vertex list positions by vertex: the numbers when they are the positions + 1 (as
// loaded), else a map.
class TVertexPositions {
 public:
  explicit TVertexPositions(const TTriVertices& V) : FV(V) {
    for (int i = 0; i < V.Count(); ++i)
      if (V.Vertex(i)->Number != i + 1) {
        FMap.reserve(V.Count());
        for (int j = 0; j < V.Count(); ++j) FMap.emplace(V.Vertex(j), j);
        return;
      }
  }
  // -1 for a vertex of no list position (never the case for a well-formed mesh).
  int Of(const TTriVertex* P) const {
    if (FMap.empty()) {
      const int i = P->Number - 1;
      return i >= 0 && i < FV.Count() && FV.Vertex(i) == P ? i : -1;
    }
    const auto It = FMap.find(P);
    return It == FMap.end() ? -1 : It->second;
  }

 private:
  const TTriVertices& FV;
  std::unordered_map<const TTriVertex*, int> FMap;
};

// SideValue, with points far out scaled by a power of two first (exactly, so the sign
// stays the same) when the products would overflow.
double Side(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C) {
  const double S = SideValue(A, B, C);
  if (std::isfinite(S)) return S;
  const double Big = std::max({std::fabs(A.X), std::fabs(A.Y), std::fabs(B.X), std::fabs(B.Y),
                               std::fabs(C.X), std::fabs(C.Y)});
  if (!std::isfinite(Big)) return S;
  const int E = std::ilogb(Big);
  auto Scaled = [E](const TPoint3D& P) {
    return TPoint3D{std::ldexp(P.X, -E), std::ldexp(P.Y, -E), 0};
  };
  return SideValue(Scaled(A), Scaled(B), Scaled(C));
}

// The sign of a triangle's plan orientation: +1 clockwise, -1 anticlockwise, 0 none.
int Orientation(const TTriangle& T) {
  const double S = Side(T.Vertex(1)->AsPoint(), T.Vertex(2)->AsPoint(), T.Vertex(3)->AsPoint());
  return S > 0 ? 1 : S < 0 ? -1 : 0;
}

// Whether a side line of A keeps all of B on its far side or on the line: then the
// interiors are apart. For two convex shapes, interiors are disjoint exactly when a side
// line of one of them separates them that way.
bool SideSeparates(const TTriangle& A, int SA, const TTriangle& B) {
  for (int K = 1; K <= 3; ++K) {
    const TPoint3D P = A.Vertex(K)->AsPoint(), Q = A.Vertex(NextCorner(K))->AsPoint();
    bool Apart = true;
    for (int C = 1; C <= 3 && Apart; ++C) {
      const double S = Side(P, Q, B.Vertex(C)->AsPoint());
      // Not a number (huge coordinates): undecided, counted as apart, never a false alarm.
      Apart = !(S * SA > 0);
    }
    if (Apart) return true;
  }
  return false;
}

bool InteriorsOverlap(const TTriangle& A, int SA, const TTriangle& B, int SB) {
  return !SideSeparates(A, SA, B) && !SideSeparates(B, SB, A);
}

bool Linked(const TTriangle& A, const TTriangle& B) {
  for (int K = 1; K <= 3; ++K)
    if (A.Neighbour(K) == &B || B.Neighbour(K) == &A) return true;
  return false;
}

bool CheckOverlap(const TTriangleMesh& Mesh, TRun& Run) {
  const TTriangles& Tris = Mesh.Triangles();
  const int N = Tris.Count();
  const TTriangleIndex& Index = Mesh.Index();
  std::vector<signed char> Sign(N);
  for (int i = 0; i < N; ++i) Sign[i] = static_cast<signed char>(Orientation(*Tris.Triangle(i)));
  std::vector<int> Candidates;
  for (int i = 0; i < N; ++i) {
    if (!Run.Step(i, N, 0, 60)) return false;
    if (Sign[i] == 0) continue;  // no interior
    const TTriangle& A = *Tris.Triangle(i);
    const TTriVertex &P = *A.Vertex(1), &Q = *A.Vertex(2), &R = *A.Vertex(3);
    Index.PositionsInRect(Tris, Min3(P.X, Q.X, R.X), Min3(P.Y, Q.Y, R.Y), Max3(P.X, Q.X, R.X),
                          Max3(P.Y, Q.Y, R.Y), Candidates);
    for (const int j : Candidates) {
      // Each pair once; neighbours that overlap are the health rules' "Crossing triangles".
      if (j <= i || Sign[j] == 0) continue;
      const TTriangle& B = *Tris.Triangle(j);
      if (Linked(A, B) || !InteriorsOverlap(A, Sign[i], B, Sign[j])) continue;
      double X, Y;
      PlanCentre(A, X, Y);
      Run.Add(TFindingKind::PlanOverlap, i + 1, 0, X, Y,
              "overlaps triangle " + std::to_string(j + 1) + " in plan");
    }
  }
  return true;
}

// Sides by vertex: every triangle corner once, grouped by vertex (counting sort).
bool CheckSidesAndVertices(const TTriangleMesh& Mesh, const TVertexPositions& Pos, TRun& Run) {
  const TTriangles& Tris = Mesh.Triangles();
  const TTriVertices& Verts = Mesh.Vertices();
  const int NT = Tris.Count(), NV = Verts.Count();
  std::vector<int> Corner(3 * static_cast<size_t>(NT));
  std::vector<int> Start(static_cast<size_t>(NV) + 1, 0);
  for (int i = 0; i < NT; ++i)
    for (int K = 1; K <= 3; ++K) {
      const int V = Pos.Of(Tris.Triangle(i)->Vertex(K));
      Corner[3 * static_cast<size_t>(i) + K - 1] = V;
      if (V >= 0) ++Start[V + 1];
    }
  for (int v = 0; v < NV; ++v) Start[v + 1] += Start[v];
  std::vector<int> Fill(Start.begin(), Start.end() - 1), ByVertex(Start[NV]);
  for (int c = 0; c < 3 * NT; ++c)
    if (Corner[c] >= 0) ByVertex[Fill[Corner[c]]++] = c / 3;

  std::vector<int> Others;
  for (int v = 0; v < NV; ++v) {
    if (!Run.Step(v, NV, 60, 75)) return false;
    const TTriVertex& V = *Verts.Vertex(v);
    if (Start[v] == Start[v + 1]) {
      Run.Add(TFindingKind::UnusedVertex, 0, v + 1, V.X, V.Y, "no triangle uses it");
      continue;
    }
    // The far ends of the sides at v, each side counted once from its lower end.
    Others.clear();
    for (int k = Start[v]; k < Start[v + 1]; ++k) {
      const int t = ByVertex[k];
      for (int K = 0; K < 3; ++K) {
        if (Corner[3 * static_cast<size_t>(t) + K] != v) continue;
        const int Next = Corner[3 * static_cast<size_t>(t) + (K + 1) % 3];
        const int Prev = Corner[3 * static_cast<size_t>(t) + (K + 2) % 3];
        if (Next > v) Others.push_back(Next);
        if (Prev > v) Others.push_back(Prev);
      }
    }
    std::sort(Others.begin(), Others.end());
    for (size_t a = 0; a < Others.size();) {
      size_t b = a;
      while (b < Others.size() && Others[b] == Others[a]) ++b;
      if (b - a >= 3) {
        const TTriVertex& W = *Verts.Vertex(Others[a]);
        Run.Add(TFindingKind::NonManifoldSide, 0, v + 1, (V.X + W.X) / 2, (V.Y + W.Y) / 2,
                "side to vertex " + std::to_string(Others[a] + 1) + " is used by " +
                    std::to_string(b - a) + " triangles");
      }
      a = b;
    }
  }
  return true;
}

bool CheckLinks(const TTriangleMesh& Mesh, TRun& Run) {
  const TTriangles& Tris = Mesh.Triangles();
  const int N = Tris.Count();
  for (int i = 0; i < N; ++i) {
    if (!Run.Step(i, N, 75, 82)) return false;
    const TTriangle& T = *Tris.Triangle(i);
    for (int K = 1; K <= 3; ++K) {
      const TTriangle* B = T.Neighbour(K);
      if (B == nullptr || B == &T) continue;  // itself: a health rule
      if (B->Neighbour(1) == &T || B->Neighbour(2) == &T || B->Neighbour(3) == &T) continue;
      double X, Y;
      PlanCentre(T, X, Y);
      Run.Add(TFindingKind::OneWayLink, i + 1, 0, X, Y,
              "names triangle " + std::to_string(B->Number) + " on side " + std::to_string(K) +
                  ", which does not name it back");
    }
  }
  return true;
}

// Sorted by column of width MergeTolerance, then by northing: near vertices lie in the
// same or the next column, a short way apart in the order.
bool CheckNearDuplicates(const TTriangleMesh& Mesh, TRun& Run) {
  const TTriVertices& Verts = Mesh.Vertices();
  const int N = Verts.Count();
  struct TKey {
    double Col, Y;
    int V;
  };
  std::vector<TKey> Keys;
  Keys.reserve(N);
  for (int i = 0; i < N; ++i) {
    const TTriVertex& V = *Verts.Vertex(i);
    if (std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z))
      Keys.push_back({std::floor(V.X / ColumnWidth), V.Y, i});
  }
  if (Run.Cancelled()) return false;
  auto Less = [](const TKey& A, const TKey& B) {
    return A.Col < B.Col || (A.Col == B.Col && (A.Y < B.Y || (A.Y == B.Y && A.V < B.V)));
  };
  std::sort(Keys.begin(), Keys.end(), Less);
  if (Run.Cancelled()) return false;
  auto Near = [&](const TKey& A, const TKey& B) {
    const TTriVertex &P = *Verts.Vertex(A.V), &Q = *Verts.Vertex(B.V);
    return std::fabs(P.X - Q.X) <= MergeTolerance && std::fabs(P.Y - Q.Y) <= MergeTolerance &&
           std::fabs(P.Z - Q.Z) <= MergeTolerance;
  };
  const size_t K = Keys.size();
  for (size_t a = 0; a < K; ++a) {
    if (!Run.Step(static_cast<std::int64_t>(a), static_cast<std::int64_t>(K), 82, 95)) return false;
    const TKey& A = Keys[a];
    // One finding per vertex, naming the first near one after it: a cluster of k
    // vertices gives k - 1 findings and the scan stops at the first match.
    int Match = -1;
    for (size_t b = a + 1; b < K && Match < 0 && Keys[b].Col == A.Col; ++b) {
      if (Keys[b].Y - A.Y > MergeTolerance) break;
      if (Near(A, Keys[b])) Match = Keys[b].V;
    }
    // The next column; beyond 2^53 columns are whole doubles and there is no next one.
    const double Next = A.Col + 1;
    if (Match < 0 && Next != A.Col) {
      const TKey Low{Next, A.Y - 2 * MergeTolerance, -1};
      for (auto It = std::lower_bound(Keys.begin(), Keys.end(), Low, Less);
           It != Keys.end() && It->Col == Next && It->Y - A.Y <= MergeTolerance && Match < 0; ++It)
        if (Near(A, *It)) Match = It->V;
    }
    if (Match >= 0) {
      const TTriVertex& V = *Verts.Vertex(A.V);
      Run.Add(TFindingKind::NearDuplicateVertex, 0, A.V + 1, V.X, V.Y,
              "within 0.001 of vertex " + std::to_string(Match + 1) + " (a missed merge)");
    }
  }
  return true;
}

bool HasOpenSide(const TTriangle& T) {
  return !T.Neighbour(1) || !T.Neighbour(2) || !T.Neighbour(3);
}

void CheckBoundary(const TTriangleMesh& Mesh, const TModelCheckInput& Input, TRun& Run) {
  const TTriangles& Tris = Mesh.Triangles();
  const int N = Tris.Count();
  std::vector<char> Listed(N, 0);
  double X, Y;
  for (const int E : Input.Edges) {
    if (E < 1 || E > N) {
      Run.Add(TFindingKind::ListedNotBoundary, 0, 0, 0, 0,
              "boundary list names triangle " + std::to_string(E) + " of " + std::to_string(N));
      continue;
    }
    if (Listed[E - 1]) continue;
    Listed[E - 1] = 1;
    const TTriangle& T = *Tris.Triangle(E - 1);
    if (HasOpenSide(T)) continue;
    PlanCentre(T, X, Y);
    Run.Add(TFindingKind::ListedNotBoundary, E, 0, X, Y,
            "in the boundary list but every side has a neighbour");
  }
  for (int i = 0; i < N; ++i) {
    const TTriangle& T = *Tris.Triangle(i);
    if (Listed[i] || !HasOpenSide(T)) continue;
    PlanCentre(T, X, Y);
    Run.Add(TFindingKind::UnlistedBoundary, i + 1, 0, X, Y,
            "has an open side but is not in the boundary list");
  }
}

// Inside or on the triangle, exactly; a triangle without area holds only the points of
// its corners' span.
bool InsideOrOn(const TTriangle& T, double X, double Y) {
  const TPoint3D P{X, Y, 0};
  const TPoint3D A = T.Vertex(1)->AsPoint(), B = T.Vertex(2)->AsPoint(), C = T.Vertex(3)->AsPoint();
  const double S1 = Side(A, B, P), S2 = Side(B, C, P), S3 = Side(C, A, P);
  const int S = Orientation(T);
  if (S != 0) return S1 * S >= 0 && S2 * S >= 0 && S3 * S >= 0;
  return S1 == 0 && S2 == 0 && S3 == 0 && X >= Min3(A.X, B.X, C.X) && X <= Max3(A.X, B.X, C.X) &&
         Y >= Min3(A.Y, B.Y, C.Y) && Y <= Max3(A.Y, B.Y, C.Y);
}

void CheckStartPoints(const TTriangleMesh& Mesh, const TModelCheckInput& Input, TRun& Run) {
  const int N = Mesh.Triangles().Count();
  for (size_t k = 0; k < Input.StartPoints.size(); ++k) {
    const TModelCheckInput::TStart& S = Input.StartPoints[k];
    const std::string Which = "start point " + std::to_string(k + 1);
    if (S.Triangle < 1 || S.Triangle > N)
      Run.Add(TFindingKind::StartPointOutOfRange, 0, 0, S.X, S.Y,
              Which + " names triangle " + std::to_string(S.Triangle) + " of " + std::to_string(N));
    else if (!InsideOrOn(*Mesh.Triangles().Triangle(S.Triangle - 1), S.X, S.Y))
      Run.Add(TFindingKind::StartPointOutside, S.Triangle, 0, S.X, S.Y,
              Which + " at " + Num(S.X) + ", " + Num(S.Y) + " is not on its triangle");
  }
}

// The health rules' rows as findings, with a position for each.
class TFindingReceiver : public THealthCheckReceiver {
 public:
  TFindingReceiver(const TTriangleMesh& Mesh, std::vector<TModelFinding>& Out)
      : FMesh(Mesh), FOut(Out) {}
  void AddProblemRow(const std::string& Entity, const std::string& Problem) override {
    FOut.push_back({TFindingKind::HealthRule, Problem, 0, 0, 0, 0, Entity});
  }
  void AddEntityProblem(THealthEntityKind Kind, int Number, const std::string& Problem,
                        TTriangle* Triangle) override {
    TModelFinding F{TFindingKind::HealthRule, Problem, 0, 0, 0, 0, "found by the health check"};
    if (Kind == hekTriangle && Triangle) {
      F.Triangle = Number;
      PlanCentre(*Triangle, F.X, F.Y);
    } else if (Kind == hekPoint) {
      F.Vertex = Number;
      if (Number >= 1 && Number <= FMesh.Vertices().Count()) {
        F.X = FMesh.Vertices().Vertex(Number - 1)->X;
        F.Y = FMesh.Vertices().Vertex(Number - 1)->Y;
      }
    }
    FOut.push_back(std::move(F));
  }

 private:
  const TTriangleMesh& FMesh;
  std::vector<TModelFinding>& FOut;
};

std::string CsvField(const std::string& S) {
  if (S.find_first_of(",\"\r\n") == std::string::npos &&
      (S.empty() || (S.front() != ' ' && S.back() != ' ')))
    return S;
  std::string Q = "\"";
  for (const char C : S) {
    if (C == '"') Q += '"';
    Q += C;
  }
  return Q + '"';
}

std::string NumberField(int N) { return N == 0 ? std::string() : std::to_string(N); }

}  // namespace

const char* FindingKindName(TFindingKind Kind) {
  switch (Kind) {
    case TFindingKind::HealthRule:
      return "Health rule";
    case TFindingKind::PlanOverlap:
      return "Plan overlap";
    case TFindingKind::NonManifoldSide:
      return "Non-manifold side";
    case TFindingKind::OneWayLink:
      return "One-way link";
    case TFindingKind::UnusedVertex:
      return "Unused vertex";
    case TFindingKind::NearDuplicateVertex:
      return "Near-duplicate vertex";
    case TFindingKind::UnlistedBoundary:
      return "Boundary not listed";
    case TFindingKind::ListedNotBoundary:
      return "Listed not boundary";
    case TFindingKind::StartPointOutOfRange:
      return "Start point out of range";
    case TFindingKind::StartPointOutside:
      return "Start point outside";
  }
  return "";
}

bool CheckWholeModel(const TTriangleMesh& Mesh, const TModelCheckInput& Input,
                     std::vector<TModelFinding>& Findings, const TModelCheckControl& Control) {
  TRun Run(Control, Findings);
  const TVertexPositions Pos(Mesh.Vertices());
  if (!CheckOverlap(Mesh, Run) || !CheckSidesAndVertices(Mesh, Pos, Run) ||
      !CheckLinks(Mesh, Run) || !CheckNearDuplicates(Mesh, Run))
    return false;
  CheckBoundary(Mesh, Input, Run);
  CheckStartPoints(Mesh, Input, Run);
  if (Control.OnProgress) Control.OnProgress(100);
  return !Run.Cancelled();
}

void AddHealthRuleFindings(const THealthLimits& Limits, const TTriangleMesh& Mesh,
                           std::vector<TModelFinding>& Findings) {
  TFindingReceiver R(Mesh, Findings);
  CheckModel(Limits, Mesh, R);
}

std::string FindingsCsv(const std::vector<TModelFinding>& Findings) {
  std::string S = "kind,triangle,vertex,easting,northing,detail\n";
  for (const TModelFinding& F : Findings)
    S += CsvField(F.KindText) + ',' + NumberField(F.Triangle) + ',' + NumberField(F.Vertex) + ',' +
         Num(F.X) + ',' + Num(F.Y) + ',' + CsvField(F.Detail) + '\n';
  return S;
}

std::vector<std::pair<std::string, int>> CountByKind(const std::vector<TModelFinding>& Findings) {
  std::vector<std::pair<std::string, int>> Counts;
  for (const TModelFinding& F : Findings) {
    auto It = std::find_if(Counts.begin(), Counts.end(),
                           [&](const auto& C) { return C.first == F.KindText; });
    if (It == Counts.end())
      Counts.emplace_back(F.KindText, 1);
    else
      ++It->second;
  }
  return Counts;
}

std::string FindingsSummaryText(const std::vector<TModelFinding>& Findings) {
  if (Findings.empty()) return "No findings";
  std::string S =
      std::to_string(Findings.size()) + (Findings.size() == 1 ? " finding: " : " findings: ");
  bool First = true;
  for (const auto& [Kind, Count] : CountByKind(Findings)) {
    S += (First ? "" : ", ") + Kind + ' ' + std::to_string(Count);
    First = false;
  }
  return S;
}

std::string FindingLine(const TModelFinding& F) {
  std::string S = F.KindText;
  if (F.Triangle) S += ", triangle " + std::to_string(F.Triangle);
  if (F.Vertex) S += ", vertex " + std::to_string(F.Vertex);
  return S + ": " + F.Detail + " (at " + Num(F.X) + ", " + Num(F.Y) + ")";
}
