// Bench input: the model of a corner text written as LandXML and as 2DM, so that all
// three inputs give the same model.
//   make_interchange TEXT OUT.xml OUT.2dm
#include <cstdio>
#include <iostream>
#include <memory>

#include "Interchange.h"
#include "KVXModel.h"

namespace {

// Builds one model from the corner text and writes it out twice, as XML and as mesh text, with the
// same vertex numbers and corner order in both. The XML takes vertices before faces, while the
// mesh file gets its elements first and its nodes last, so the vertices are walked twice.
struct TFileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// The vertices, each through Line(number, vertex).
template <typename TLine>
void EachVertex(const conv::TKelvaneTINModel& Model, TLine Line) {
  // Numbers run from 1 to Count() inclusive, and the triangles' corners refer to these same
  // numbers.
  for (int v = 1; v <= Model.Vertices.Count(); ++v) Line(v, *Model.Vertices.VertexByNumber(v));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_interchange TEXT OUT.xml OUT.2dm\n";
    return 2;
  }
  auto Model = BuildModelFromFile(argv[1], std::cerr);
  if (!Model) return 1;
  const int NT = Model->Triangles.Count();

  TFile Xml(std::fopen(argv[2], "wb"));
  TFile Mesh(std::fopen(argv[3], "wb"));
  if (!Xml || !Mesh) {
    std::perror("make_interchange");
    return 1;
  }
  std::fprintf(Xml.get(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LandXML "
               "xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\">\n"
               "<Units><Metric linearUnit=\"meter\"/></Units>\n<Surfaces>\n"
               "<Surface name=\"bench\">\n<Definition surfType=\"TIN\">\n<Pnts>\n");
  EachVertex(*Model, [&](int v, const conv::TKVXVertex& V) {
    // LandXML puts northing before easting, hence Y first; 17 significant digits bring each double
    // back exactly.
    std::fprintf(Xml.get(), "<P id=\"%d\">%.17g %.17g %.17g</P>\n", v, V.Y, V.X, V.Z);
  });
  std::fprintf(Xml.get(), "</Pnts>\n<Faces>\n");
  std::fprintf(Mesh.get(), "MESH2D\n");
  for (int t = 1; t <= NT; ++t) {
    const conv::TKVXTriangle& T = *Model->Triangles.TriangleByNumber(t);
    const auto* N = T.NeighbourNumber;
    // A negative neighbour number becomes 0, LandXML's mark for no neighbour: -1, 5, 7 is written
    // as "0 5 7".
    std::fprintf(Xml.get(), "<F n=\"%d %d %d\">%d %d %d</F>\n", N[0] < 0 ? 0 : N[0],
                 N[1] < 0 ? 0 : N[1], N[2] < 0 ? 0 : N[2], T.VertexNumber[0], T.VertexNumber[1],
                 T.VertexNumber[2]);
    std::fprintf(Mesh.get(), "E3T %d %d %d %d 1\n", t, T.VertexNumber[0], T.VertexNumber[1],
                 T.VertexNumber[2]);
  }
  std::fprintf(Xml.get(), "</Faces>\n</Definition>\n</Surface>\n</Surfaces>\n</LandXML>\n");
  EachVertex(*Model, [&](int v, const conv::TKVXVertex& V) {
    std::fprintf(Mesh.get(), "ND %d %.17g %.17g %.17g\n", v, V.X, V.Y, V.Z);
  });
  // Released so that a failed final flush reaches the exit code; if the first close fails, Mesh
  // still owns its file and closes it.
  return std::fclose(Xml.release()) == 0 && std::fclose(Mesh.release()) == 0 ? 0 : 1;
}
