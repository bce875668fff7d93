#include "ModelExport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "ContoursGeoJson.h"
#include "HeaderInfoCore.h"
#include "KVXFormat.h"
#include "ModelSummary.h"
#include "NumberText.h"
#include "SafeFile.h"
#include "TextWriter.h"

namespace {

const TExportFormatInfo Formats[] = {
    {TExportFormat::LandXML, "landxml", "LandXML 1.2 (*.xml)", ".xml", ".xml,.landxml", true,
     [](const TKelvaneTINModel& M, TStream& S, std::time_t Now, const TContourExport&) {
       WriteLandXML(M, S, Now);
     }},
    {TExportFormat::Mesh2DM, "2dm", "2DM mesh (*.2dm)", ".2dm", ".2dm", true,
     [](const TKelvaneTINModel& M, TStream& S, std::time_t Now, const TContourExport&) {
       Write2DM(M, S, Now);
     }},
    {TExportFormat::ContoursGeoJson, "geojson", "GeoJSON contours (*.geojson)", ".geojson",
     ".geojson", false,
     [](const TKelvaneTINModel& M, TStream& S, std::time_t, const TContourExport& C) {
       WriteModelContours(M, S, C);
     }},
};

bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) ==
                  std::tolower(static_cast<unsigned char>(Y));
         });
}

// The model's name as UTF-8 (the header holds Latin-1). An unnamed model stays unnamed
// (an empty name, no MESHNAME): the converter takes the name back into the header.
std::string SurfaceName(const TKelvaneTINModel& Model) {
  const TKVXFileHeader& H = Model.Header();
  return HeaderChars(H.DTMModelInternalName, sizeof H.DTMModelInternalName);
}

// <Units> from the header's coordinate unit code (1 metres, 2 feet, 3 US survey feet);
// a code the header format does not define is written as metres, LandXML's default.
const char* UnitsElement(int Code) {
  switch (Code) {
    case kvx::UnitFeet:
      return "<Imperial areaUnit=\"squareFoot\" linearUnit=\"foot\" volumeUnit=\"cubicFeet\" "
             "temperatureUnit=\"fahrenheit\" pressureUnit=\"inHG\" "
             "angularUnit=\"decimal degrees\" directionUnit=\"decimal degrees\"/>";
    case kvx::UnitUSSurveyFeet:
      return "<Imperial areaUnit=\"squareFoot\" linearUnit=\"USSurveyFoot\" "
             "volumeUnit=\"cubicFeet\" temperatureUnit=\"fahrenheit\" pressureUnit=\"inHG\" "
             "angularUnit=\"decimal degrees\" directionUnit=\"decimal degrees\"/>";
    default:
      return "<Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
             "temperatureUnit=\"celsius\" pressureUnit=\"milliBars\" "
             "angularUnit=\"decimal degrees\" directionUnit=\"decimal degrees\"/>";
  }
}

int NumberOf(const TTriangle* T) { return T ? T->Number : 0; }

// A file with a NaN or infinite coordinate is one the converter refuses: say which vertex
// before anything is written.
void RequireFiniteVertices(const TKelvaneTINModel& Model) {
  const TTriVertices& Vertices = Model.Vertices();
  for (int i = 0; i < Vertices.Count(); ++i) {
    const TTriVertex* V = Vertices.Vertex(i);
    if (std::isfinite(V->X) && std::isfinite(V->Y) && std::isfinite(V->Z)) continue;
    throw std::invalid_argument("Vertex " + std::to_string(V->Number) +
                                " is not a finite point (easting " + NumberText(V->X) +
                                ", northing " + NumberText(V->Y) + ", elevation " +
                                NumberText(V->Z) + "); the model cannot be exported.");
  }
}

// Plan coordinates are held as doubles (an offset plus a stored difference) and go out as
// the shortest text of the double. An elevation held in four bytes goes out as the
// shortest binary32 text when the converter, reading the export back, will hold it in
// four bytes again (it does when every elevation is below the width limit): its rounding
// to binary32 then gives back the same float. Any other elevation is written as the
// double it is.
class TModelNumbers {
 public:
  explicit TModelNumbers(const TKelvaneTINModel& Model) {
    if (Model.Header().VertexValueSize != 4) return;
    double Largest = 0;
    const TTriVertices& Vertices = Model.Vertices();
    for (int i = 0; i < Vertices.Count(); ++i)
      Largest = std::max(Largest, std::fabs(Vertices.Vertex(i)->Z));
    FBinary32Elevations = kvx::RealWidthFor(Largest) == 4;
  }
  void Elevation(TTextWriter& W, double Z) const {
    if (FBinary32Elevations)
      W.Binary32(static_cast<float>(Z));
    else
      W.Number(Z);
  }
  // Three values, blank-separated, in the order given; Z is the elevation.
  void Point(TTextWriter& W, double A, double B, double Z) const {
    W.Number(A);
    W << ' ';
    W.Number(B);
    W << ' ';
    Elevation(W, Z);
  }

 private:
  bool FBinary32Elevations = false;
};

}  // namespace

std::span<const TExportFormatInfo> ExportFormats() { return Formats; }

const TExportFormatInfo& ExportFormatInfo(TExportFormat Format) {
  for (const TExportFormatInfo& F : Formats)
    if (F.Format == Format) return F;
  return Formats[0];
}

const TExportFormatInfo* ExportFormatNamed(std::string_view Name) {
  for (const TExportFormatInfo& F : Formats)
    if (SameText(Name, F.Name)) return &F;
  return nullptr;
}

const TExportFormatInfo* ExportFormatOfFile(std::string_view FileName) {
  const size_t Slash = FileName.find_last_of('/');
  const std::string_view Base =
      Slash == std::string_view::npos ? FileName : FileName.substr(Slash + 1);
  const size_t Dot = Base.find_last_of('.');
  if (Dot == std::string_view::npos || Dot == 0) return nullptr;
  const std::string_view Ext = Base.substr(Dot);
  for (const TExportFormatInfo& F : Formats) {
    std::string_view List = F.Extensions;
    while (!List.empty()) {
      const size_t Comma = List.find(',');
      if (SameText(Ext, List.substr(0, Comma))) return &F;
      List = Comma == std::string_view::npos ? std::string_view() : List.substr(Comma + 1);
    }
  }
  return nullptr;
}

void WriteLandXML(const TKelvaneTINModel& Model, TStream& Stream, std::time_t Now) {
  RequireFiniteVertices(Model);
  const TModelSummary S = SummariseModel(Model);
  const TModelNumbers Numbers(Model);
  char Date[16] = "1970-01-01", Time[16] = "00:00:00";
  if (const std::tm* When = std::gmtime(&Now)) {
    std::strftime(Date, sizeof Date, "%Y-%m-%d", When);
    std::strftime(Time, sizeof Time, "%H:%M:%S", When);
  }

  TTextWriter W(Stream);
  W << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://www.landxml.org/schema/LandXML-1.2 "
       "http://www.landxml.org/schema/LandXML-1.2/LandXML-1.2.xsd\" "
       "version=\"1.2\" date=\""
    << Date << "\" time=\"" << Time << "\">\n";
  W << "  <Units>\n    " << UnitsElement(Model.Header().CoordinateUnits) << "\n  </Units>\n";
  W << "  <Surfaces>\n    <Surface name=\"" << XmlEscaped(SurfaceName(Model)) << "\">\n";
  W << "      <Definition surfType=\"TIN\" area2DSurf=\"";
  W.Number(S.Area2D);
  W << "\" area3DSurf=\"";
  W.Number(S.Area3D);
  W << '"';
  if (S.HasVertices) {
    W << " elevMin=\"";
    Numbers.Elevation(W, S.MinZ);
    W << "\" elevMax=\"";
    Numbers.Elevation(W, S.MaxZ);
    W << '"';
  }
  W << ">\n        <Pnts>\n";
  const TTriVertices& Vertices = Model.Vertices();
  for (int i = 0; i < Vertices.Count(); ++i) {
    const TTriVertex* V = Vertices.Vertex(i);
    W << "          <P id=\"" << V->Number << "\">";
    Numbers.Point(W, V->Y, V->X, V->Z);
    W << "</P>\n";
  }
  W << "        </Pnts>\n        <Faces>\n";
  const TTriangles& Triangles = Model.Triangles();
  for (int i = 0; i < Triangles.Count(); ++i) {
    const TTriangle* T = Triangles.Triangle(i);
    // The model's side k joins corners k and k + 1, which is LandXML's side order.
    W << "          <F n=\"" << NumberOf(T->Neighbour(1)) << ' ' << NumberOf(T->Neighbour(2)) << ' '
      << NumberOf(T->Neighbour(3)) << "\">" << T->Vertex(1)->Number << ' ' << T->Vertex(2)->Number
      << ' ' << T->Vertex(3)->Number << "</F>\n";
  }
  W << "        </Faces>\n      </Definition>\n    </Surface>\n  </Surfaces>\n</LandXML>\n";
  W.Flush();
}

void Write2DM(const TKelvaneTINModel& Model, TStream& Stream, std::time_t) {
  RequireFiniteVertices(Model);
  const TModelNumbers Numbers(Model);
  // A quoted name cannot hold a quote or a line break: they become plain blanks.
  std::string Name = SurfaceName(Model);
  for (char& C : Name)
    if (C == '"' || static_cast<unsigned char>(C) < 0x20) C = ' ';
  TTextWriter W(Stream);
  W << "MESH2D\n";
  if (!Name.empty()) W << "MESHNAME \"" << Name << "\"\n";
  const TTriVertices& Vertices = Model.Vertices();
  for (int i = 0; i < Vertices.Count(); ++i) {
    const TTriVertex* V = Vertices.Vertex(i);
    W << "ND " << V->Number << ' ';
    Numbers.Point(W, V->X, V->Y, V->Z);
    W << '\n';
  }
  const TTriangles& Triangles = Model.Triangles();
  for (int i = 0; i < Triangles.Count(); ++i) {
    const TTriangle* T = Triangles.Triangle(i);
    W << "E3T " << T->Number << ' ' << T->Vertex(1)->Number << ' ' << T->Vertex(2)->Number << ' '
      << T->Vertex(3)->Number << " 1\n";
  }
  W.Flush();
}

void WriteModelContours(const TKelvaneTINModel& Model, TStream& Stream,
                        const TContourExport& Contours) {
  if (Contours.Traced) {
    WriteContoursGeoJson(*Contours.Traced, Stream);
  } else {
    WriteContoursGeoJson(TraceContours(Model, Contours.Levels), Stream);
  }
}

void ExportModel(const TKelvaneTINModel& Model, TExportFormat Format, const std::string& Target,
                 const struct stat* Source, const TContourExport& Contours) {
  TSafeOutputFile File(Target, Source);
  ExportFormatInfo(Format).Write(Model, File.Stream(), std::time(nullptr), Contours);
  File.Commit();
}
