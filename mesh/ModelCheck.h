// The whole-model check: topology faults that the per-triangle health rules cannot see,
// because they need more than a triangle and its own three neighbours. Free of any
// window: the viewer runs it on a worker thread, the command line in place.
//
// Findings: plan overlap of two triangles that are not linked as neighbours (interiors,
// not touching), sides used by three or more triangles, one-way neighbour links, unused
// vertices, near-duplicate vertices (a missed merge), a boundary list that differs from
// the triangles with an open side (both ways), and start points whose triangle number
// is out of range or whose position is not inside or on that triangle.
//
// Numbers: a triangle's number is its list position + 1 and a vertex's likewise (what
// the loader gives); findings carry numbers only, never pointers, so they outlive the
// mesh they came from. Cost: linear in the model (a uniform grid of cells about the
// mean triangle's size for the overlap test), plus a sort of the vertices for the
// near-duplicate test.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "HealthRules.h"
#include "TriStore.h"

enum class TFindingKind : int {
  HealthRule,  // a row of the per-triangle health check; Kind holds its problem text
  PlanOverlap,
  NonManifoldSide,
  OneWayLink,
  UnusedVertex,
  NearDuplicateVertex,
  UnlistedBoundary,   // a triangle with an open side that the boundary list lacks
  ListedNotBoundary,  // a boundary list entry with no open side (or no such triangle)
  StartPointOutOfRange,
  StartPointOutside,
};

// The kind's name as listed and exported ("Plan overlap").
const char* FindingKindName(TFindingKind Kind);

struct TModelFinding {
  TFindingKind Kind;
  std::string KindText;  // FindingKindName, or the health rule's problem text
  int Triangle = 0;      // number, 0 for none
  int Vertex = 0;        // number, 0 for none
  double X = 0, Y = 0;   // easting, northing where it is
  std::string Detail;
};

// What the check needs beyond the mesh: the file's boundary list (triangle numbers in
// file order) and start points.
struct TModelCheckInput {
  struct TStart {
    double X, Y;   // easting, northing
    int Triangle;  // number as the file gives it
  };
  std::vector<int> Edges;
  std::vector<TStart> StartPoints;
};

struct TModelCheckControl {
  // Asked now and then with the share done, 0..100, on the checking thread.
  std::function<void(int Percent)> OnProgress;
  // Set from any thread to stop the check early.
  const std::atomic<bool>* Cancel = nullptr;
};

// Runs the new checks in a fixed order and appends the findings. Returns false when
// cancelled (the findings so far are then incomplete). Only reads the mesh (not even its
// spatial index), on the machine's cores; nobody may change or free it meanwhile.
bool CheckWholeModel(const TTriangleMesh& Mesh, const TModelCheckInput& Input,
                     std::vector<TModelFinding>& Findings, const TModelCheckControl& Control = {});

// The health rules' rows as findings (kind = the problem text), each with a place: a
// triangle row at the triangle's plan centre, a point row at the point.
class THealthFindingReceiver : public THealthCheckReceiver {
 public:
  THealthFindingReceiver(const TTriangleMesh& Mesh, std::vector<TModelFinding>& Out)
      : FMesh(Mesh), FOut(Out) {}
  void AddProblemRow(const std::string& Entity, const std::string& Problem) override;
  void AddEntityProblem(THealthEntityKind Kind, int Number, const std::string& Problem,
                        TTriangle* Triangle) override;

 private:
  const TTriangleMesh& FMesh;
  std::vector<TModelFinding>& FOut;
};

// The per-triangle health check's rows as findings (kind = the problem text).
void AddHealthRuleFindings(const THealthLimits& Limits, const TTriangleMesh& Mesh,
                           std::vector<TModelFinding>& Findings);

// AddHealthRuleFindings, then CheckWholeModel, with one read of the mesh for both: the
// same findings in the same order, sooner. Returns false when cancelled.
bool CheckModelFully(const THealthLimits& Limits, const TTriangleMesh& Mesh,
                     const TModelCheckInput& Input, std::vector<TModelFinding>& Findings,
                     const TModelCheckControl& Control = {});

// "kind,triangle,vertex,easting,northing,detail" and one line per finding; fields that
// need it are quoted, with quotes doubled. Numbers of 0 are empty fields.
std::string FindingsCsv(const std::vector<TModelFinding>& Findings);

// Counts by kind text in order of first appearance.
std::vector<std::pair<std::string, int>> CountByKind(const std::vector<TModelFinding>& Findings);
// "No findings" or "3 findings: Plan overlap 2, Unused vertex 1".
std::string FindingsSummaryText(const std::vector<TModelFinding>& Findings);
// One line: "Plan overlap, triangle 4: overlaps triangle 9 in plan (at 500010, 4000020)".
std::string FindingLine(const TModelFinding& F);
