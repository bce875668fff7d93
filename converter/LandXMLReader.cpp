// The LandXML reader: expat streams the text in blocks; only the chosen surface's points
// are kept, and each face goes to the merge as soon as it is read (the points of a
// surface come before its faces).
#include <expat.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>
#include <vector>

#include "Converter.h"
#include "CoordReader.h"
#include "Interchange.h"
#include "KVXModel.h"
#include "Pool.h"

namespace {

using conv::TPosition;
using interchange::ParseInteger;

constexpr int ShownDisagreements = 5;
// The longest piece of markup (a tag with its attributes, a comment) accepted. Expat
// holds an unfinished one whole and scans it again for every block that extends it, so
// an unbounded one would cost memory and time beyond any model.
constexpr std::int64_t LongestMarkup = std::int64_t{16} << 20;
// The deepest nesting of elements accepted. A surface's points sit six deep; expat keeps
// every open element, so unbounded nesting costs memory beyond any model (about 50 times
// the text's size).
constexpr int DeepestNesting = 256;
// Surface names kept for the notes, and their bytes: enough for any real file, bounded
// for a hostile one (a name may be megabytes long).
constexpr size_t KeptSurfaceNames = 100;
constexpr size_t KeptSurfaceNameBytes = size_t{1} << 20;

// The three fields of a P or F text (or of an n attribute); false for another count.
bool ThreeFields(std::string_view Text, const char* (&First)[3], const char* (&Last)[3]) {
  return interchange::SplitFields(Text.data(), Text.data() + Text.size(), First, Last, 3) == 3;
}

// An element's name without its namespace prefix.
const char* LocalName(const XML_Char* Name) {
  const char* Colon = std::strrchr(Name, ':');
  return Colon ? Colon + 1 : Name;
}

const char* Attribute(const XML_Char** Attrs, const char* Name) {
  for (; *Attrs; Attrs += 2)
    if (std::strcmp(LocalName(Attrs[0]), Name) == 0) return Attrs[1];
  return nullptr;
}

struct TUnitName {
  const char* Name;
  std::uint8_t Code;
};
// LandXML's linear units that the header has codes for.
const TUnitName Units[] = {
    {"meter", kvx::UnitMetres},
    {"foot", kvx::UnitFeet},
    {"internationalFoot", kvx::UnitFeet},
    {"USSurveyFoot", kvx::UnitUSSurveyFeet},
};

class TLandXMLReader {
 public:
  TLandXMLReader(const std::string& InputName, std::ostream& Out, const std::string& Wanted)
      : FName(InputName), FOut(Out), FWanted(Wanted), FModel(new conv::TKelvaneTINModel) {}

  std::unique_ptr<conv::TKelvaneTINModel> Run(TByteSource& Source);

 private:
  static void OnStart(void* Self, const XML_Char* Name, const XML_Char** Attrs) {
    static_cast<TLandXMLReader*>(Self)->Progress();
    static_cast<TLandXMLReader*>(Self)->Start(LocalName(Name), Attrs);
  }
  static void OnEnd(void* Self, const XML_Char* Name) {
    static_cast<TLandXMLReader*>(Self)->Progress();
    --static_cast<TLandXMLReader*>(Self)->FDepth;
    static_cast<TLandXMLReader*>(Self)->End(LocalName(Name));
  }
  static void OnOther(void* Self, const XML_Char*, int) {
    static_cast<TLandXMLReader*>(Self)->Progress();
  }
  static void OnText(void* Self, const XML_Char* Text, int Length) {
    auto* R = static_cast<TLandXMLReader*>(Self);
    R->Progress();
    if (!R->FCollecting) return;
    if (R->FText.size() + static_cast<size_t>(Length) > interchange::LongestItem)
      return R->Fail("expected three numbers, found a longer text");
    R->FText.append(Text, static_cast<size_t>(Length));
  }
  static void OnDoctype(void* Self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // LandXML has no document type; its declarations could make a small file huge.
    static_cast<TLandXMLReader*>(Self)->Fail("a document type declaration is not accepted");
  }

  // Notes where the latest piece of markup or text began.
  void Progress() { FLastEvent = XML_GetCurrentByteIndex(FParser); }
  void Start(const char* Name, const XML_Char** Attrs);
  void End(const char* Name);
  void EndPoint();
  void EndFace();
  void EndSurface();
  // Keeps the first error (with the current line) and stops the parser.
  void Fail(const std::string& What);
  void ReportNeighbours();
  void ReportSurfaces();
  std::string Where() const {
    return FName + " line " + std::to_string(XML_GetCurrentLineNumber(FParser)) + ": ";
  }

  const std::string& FName;
  std::ostream& FOut;
  const std::string& FWanted;
  std::unique_ptr<conv::TKelvaneTINModel> FModel;
  XML_Parser FParser = nullptr;
  std::string FError;
  std::int64_t FLastEvent = 0;
  int FDepth = 0;

  // TIN surfaces: how many, the first names in order, which one was taken, and the
  // chosen one's state.
  long long FTINSurfaces = 0;
  std::vector<std::string> FSurfaces;
  size_t FSurfaceNameBytes = 0;
  long long FTakenSurface = -1;
  std::string FTakenName;
  std::string FSurfaceName;
  int FSurfaceDepth = 0;
  bool FInSurface = false, FActive = false, FTaken = false;
  std::uint8_t FUnits = kvx::UnitMetres;
  std::string FUnknownUnit;

  // The chosen surface's points, and for every face (invisible ones too) the triangle
  // it became (0 for none). On huge pages, as they grow to tens of MB.
  THugeVector<TPosition> FPoints;
  interchange::TPointIds FIds;
  THugeVector<std::int32_t> FFaceTriangle;
  long long FInvisible = 0;
  interchange::TDropReport FDrops;
  std::string FDropNotes;  // written when the surface ends, while the point ids are known
  struct TStatedNeighbours {
    std::int64_t Face;
    std::int64_t N[3];
  };
  THugeVector<TStatedNeighbours> FStated;

  // The P or F being read.
  bool FCollecting = false;
  std::string FText;
  std::int64_t FPointId = 0;
  bool FInvisibleFace = false, FHasNeighbours = false;
  std::int64_t FNeighbours[3] = {0, 0, 0};
};

void TLandXMLReader::Fail(const std::string& What) {
  if (!FError.empty()) return;
  FError = Where() + What;
  XML_StopParser(FParser, XML_FALSE);
}

void TLandXMLReader::Start(const char* Name, const XML_Char** Attrs) {
  if (++FDepth > DeepestNesting)
    return Fail("expected elements nested at most " + std::to_string(DeepestNesting) +
                " deep, found deeper nesting");
  if (FInSurface) ++FSurfaceDepth;
  if (std::strcmp(Name, "Surface") == 0 && !FInSurface) {
    FInSurface = true;
    FSurfaceDepth = 0;
    const char* N = Attribute(Attrs, "name");
    FSurfaceName = N ? N : "";
  } else if (std::strcmp(Name, "Definition") == 0 && FInSurface) {
    const char* Type = Attribute(Attrs, "surfType");
    if (!Type || std::strcmp(Type, "TIN") != 0) return;
    // Names are kept from the first on, so that the n-th kept is the n-th surface.
    if (FSurfaces.size() == static_cast<size_t>(FTINSurfaces) &&
        FSurfaces.size() < KeptSurfaceNames &&
        FSurfaceNameBytes + FSurfaceName.size() <= KeptSurfaceNameBytes) {
      FSurfaces.push_back(FSurfaceName);
      FSurfaceNameBytes += FSurfaceName.size();
    }
    if (!FTaken && (FWanted.empty() || FWanted == FSurfaceName)) {
      FActive = FTaken = true;
      FTakenSurface = FTINSurfaces;
      FTakenName = FSurfaceName;
    }
    ++FTINSurfaces;
  } else if (FActive && std::strcmp(Name, "P") == 0) {
    const char* Id = Attribute(Attrs, "id");
    if (!Id || !ParseInteger(Id, Id + std::strlen(Id), FPointId))
      return Fail("expected a point id of up to 18 digits, found \"" + std::string(Id ? Id : "") +
                  "\"");
    FCollecting = true;
    FText.clear();
  } else if (FActive && std::strcmp(Name, "F") == 0) {
    const char* I = Attribute(Attrs, "i");
    FInvisibleFace = I && std::strcmp(I, "1") == 0;
    const char* N = Attribute(Attrs, "n");
    FHasNeighbours = N != nullptr;
    if (N) {
      const char *First[3], *Last[3];
      // Read in place: a copy per face is measurable over millions of faces.
      const std::string_view Text = N;
      bool Ok = ThreeFields(Text, First, Last);
      for (int k = 0; Ok && k < 3; ++k) Ok = ParseInteger(First[k], Last[k], FNeighbours[k]);
      if (!Ok) return Fail("expected three face numbers in n, found \"" + std::string(Text) + "\"");
    }
    FCollecting = true;
    FText.clear();
  } else if (!FInSurface &&
             (std::strcmp(Name, "Metric") == 0 || std::strcmp(Name, "Imperial") == 0)) {
    const char* Unit = Attribute(Attrs, "linearUnit");
    if (!Unit) return;
    const auto* U = std::find_if(std::begin(Units), std::end(Units), [&](const TUnitName& X) {
      return std::strcmp(X.Name, Unit) == 0;
    });
    FUnits = U != std::end(Units) ? U->Code : kvx::UnitMetres;
    FUnknownUnit = U != std::end(Units) ? "" : Unit;
  }
}

void TLandXMLReader::End(const char* Name) {
  if (FCollecting && std::strcmp(Name, "P") == 0) {
    FCollecting = false;
    EndPoint();
  } else if (FCollecting && std::strcmp(Name, "F") == 0) {
    FCollecting = false;
    EndFace();
  }
  if (!FInSurface) return;
  if (FSurfaceDepth-- == 0) {
    FInSurface = false;
    if (FActive) EndSurface();
  }
}

void TLandXMLReader::EndPoint() {
  const char *First[3], *Last[3];
  double V[3];
  bool Ok = ThreeFields(FText, First, Last);
  for (int k = 0; Ok && k < 3; ++k) Ok = ParseDecimal(First[k], Last[k], V[k]);
  if (!Ok) return Fail("expected northing easting elevation, found \"" + FText + "\"");
  if (!FIds.Add(FPointId)) return Fail("point id " + std::to_string(FPointId) + " is used twice");
  FPoints.push_back(TPosition{V[0], V[1], V[2]});
}

void TLandXMLReader::EndFace() {
  const char *First[3], *Last[3];
  std::int64_t Id[3];
  bool Ok = ThreeFields(FText, First, Last);
  for (int k = 0; Ok && k < 3; ++k) Ok = ParseInteger(First[k], Last[k], Id[k]);
  if (!Ok) return Fail("expected three point ids, found \"" + FText + "\"");
  if (FInvisibleFace) {
    ++FInvisible;
    FFaceTriangle.push_back(0);
    return;
  }
  TPosition Corner[3];
  std::int64_t Point[3];
  for (int k = 0; k < 3; ++k) {
    Point[k] = FIds.Find(Id[k]);
    if (Point[k] < 0)
      return Fail("face refers to point " + std::to_string(Id[k]) + ", which does not exist");
    Corner[k] = FPoints[static_cast<size_t>(Point[k])];
  }
  // A mesh has about twice as many faces as points.
  const size_t Expected = 2 * FPoints.size();
  if (FFaceTriangle.size() == static_cast<size_t>(FInvisible)) {
    interchange::SetUpMerge(*FModel, FPoints.data(), FPoints.size(),
                            static_cast<std::int64_t>(Expected));
    // Space for the faces expected, so that the lists are not copied as they grow.
    FFaceTriangle.reserve(Expected);
    FDrops.SetPoints(FPoints.size());
  }
  std::int32_t Vertex[3];
  FFaceTriangle.push_back(interchange::AddFace(*FModel, Corner, Vertex));
  FDrops.Face(static_cast<std::int64_t>(FFaceTriangle.size()), Point, Vertex, FFaceTriangle.back());
  if (FHasNeighbours && FStated.capacity() == 0) FStated.reserve(Expected);
  if (FHasNeighbours)
    FStated.push_back({static_cast<std::int64_t>(FFaceTriangle.size()),
                       {FNeighbours[0], FNeighbours[1], FNeighbours[2]}});
}

void TLandXMLReader::EndSurface() {
  FActive = false;
  if (FFaceTriangle.empty()) return Fail("surface \"" + FSurfaceName + "\" has no faces");
  std::ostringstream Notes;
  FDrops.Write(Notes, {"face", "point", "that no visible face uses"}, FIds,
               FModel->Vertices.Count());
  FDropNotes = Notes.str();
  FDrops = interchange::TDropReport();
  // The points are no longer needed; the model holds its vertices.
  THugeVector<TPosition>().swap(FPoints);
  FIds = interchange::TPointIds();
}

// The other TIN surfaces, by name, and how to choose one.
void TLandXMLReader::ReportSurfaces() {
  const long long Others = FTINSurfaces - 1;
  if (Others == 0) return;
  FOut << Others << " other TIN surface" << (Others == 1 ? "" : "s") << " not read:";
  bool First = true;
  for (size_t i = 0; i < FSurfaces.size(); ++i) {
    if (static_cast<long long>(i) == FTakenSurface) continue;
    FOut << (First ? " \"" : ", \"") << FSurfaces[i] << '"';
    First = false;
  }
  if (FTINSurfaces > static_cast<long long>(FSurfaces.size())) FOut << ", ...";
  FOut << "; choose one with --surface NAME\n";
}

// Compares each stated neighbour with the model's, where both faces became triangles.
void TLandXMLReader::ReportNeighbours() {
  const auto Faces = static_cast<std::int64_t>(FFaceTriangle.size());
  THugeVector<std::int32_t> TriangleFace(static_cast<size_t>(FModel->Triangles.Count()) + 1, 0);
  for (std::int64_t f = 0; f < Faces; ++f)
    if (FFaceTriangle[static_cast<size_t>(f)] != 0)
      TriangleFace[static_cast<size_t>(FFaceTriangle[static_cast<size_t>(f)])] =
          static_cast<std::int32_t>(f + 1);
  long long Count = 0;
  std::string Shown;
  for (const TStatedNeighbours& S : FStated) {
    const int T = FFaceTriangle[static_cast<size_t>(S.Face - 1)];
    if (T == 0) continue;
    const std::int32_t* Has = FModel->Triangles.TriangleByNumber(T)->NeighbourNumber;
    for (int k = 0; k < 3; ++k) {
      const std::int64_t Said = S.N[k];
      // A neighbour that was left out (invisible or degenerate) cannot be compared.
      if (Said >= 1 && Said <= Faces && FFaceTriangle[static_cast<size_t>(Said - 1)] == 0) continue;
      const std::int64_t Built = Has[k] > 0 ? TriangleFace[static_cast<size_t>(Has[k])] : 0;
      if (Said == Built) continue;
      if (++Count <= ShownDisagreements)
        Shown += "  face " + std::to_string(S.Face) + " side " + std::to_string(k + 1) +
                 ": n says " + std::to_string(Said) + ", the model has " + std::to_string(Built) +
                 "\n";
    }
  }
  if (Count == 0) return;
  FOut << Count << " neighbour link" << (Count == 1 ? "" : "s") << " in n attributes of " << FName
       << " disagree with the model's (which are written):\n"
       << Shown;
  if (Count > ShownDisagreements) FOut << "  ...\n";
}

std::unique_ptr<conv::TKelvaneTINModel> TLandXMLReader::Run(TByteSource& Source) {
  FParser = XML_ParserCreate(nullptr);
  if (!FParser) throw std::bad_alloc();
  struct TFree {
    XML_Parser P;
    ~TFree() { XML_ParserFree(P); }
  } Free{FParser};
  XML_SetUserData(FParser, this);
  XML_SetElementHandler(FParser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(FParser, OnText);
  XML_SetStartDoctypeDeclHandler(FParser, OnDoctype);
  // Comments, processing instructions and white space outside elements: progress too.
  XML_SetDefaultHandlerExpand(FParser, OnOther);
  const size_t Block = Source.BlockSize(interchange::ReadBlock);
  std::int64_t Fed = 0;
  for (;;) {
    void* Buffer = XML_GetBuffer(FParser, static_cast<int>(Block));
    if (!Buffer) throw std::bad_alloc();
    const size_t N = Source.Read(static_cast<char*>(Buffer), Block);
    Fed += static_cast<std::int64_t>(N);
    XML_Status Status = XML_ParseBuffer(FParser, static_cast<int>(N), N == 0);
    if (Status == XML_STATUS_OK && Fed - FLastEvent > LongestMarkup) {
      Fail("expected markup of at most " + std::to_string(LongestMarkup >> 20) +
           " MB, found a longer tag or comment");
      Status = XML_STATUS_ERROR;
    }
    if (Status != XML_STATUS_OK) {
      if (FError.empty())
        FError = Where() + "not well-formed XML: " + XML_ErrorString(XML_GetErrorCode(FParser));
      FOut << FError << '\n';
      return nullptr;
    }
    if (N == 0) break;
  }
  if (!FTaken) {
    if (FWanted.empty() || FTINSurfaces == 0) {
      FOut << FName << ": no TIN surface found; nothing written\n";
    } else {
      FOut << FName << ": no TIN surface named \"" << FWanted << "\"; the surfaces are:\n";
      for (const std::string& S : FSurfaces) FOut << "  \"" << S << "\"\n";
      if (FTINSurfaces > static_cast<long long>(FSurfaces.size())) FOut << "  ...\n";
    }
    return nullptr;
  }
  FModel->Vertices.ReleaseIndex();
  FModel->Units = FUnits;
  if (FInvisible > 0)
    FOut << FInvisible << " invisible face" << (FInvisible == 1 ? "" : "s") << " left out\n";
  FOut << FDropNotes;
  ReportSurfaces();
  interchange::NameModel(*FModel, FTakenName, FOut);
  if (!FUnknownUnit.empty())
    FOut << "Unit \"" << FUnknownUnit << "\" has no code in the model file; Metres recorded\n";
  FModel = FinishModel(std::move(FModel), FName, FOut);
  if (FModel) ReportNeighbours();
  return std::move(FModel);
}

}  // namespace

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromLandXML(TByteSource& Source,
                                                              const std::string& InputName,
                                                              std::ostream& Out,
                                                              const std::string& Surface) {
  return TLandXMLReader(InputName, Out, Surface).Run(Source);
}
