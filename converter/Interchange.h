// Reading the two interchange formats the converter takes besides its corner text:
// LandXML (a TIN <Surface> with <Pnts> and <Faces>) and 2DM (ND nodes, E3T elements).
//
// Both hand their faces' corners, three to a face in face order, to the same merge as
// the corner text, so a surface gives the model its corner text would give. Errors
// print "NAME line N: what was expected" and return null; nothing is thrown for bad
// content. Memory grows with the points and faces, never with the size of the text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CoincidenceIndex.h"
#include "Pool.h"

namespace conv {
class TKelvaneTINModel;
}

enum class TInputKind { CornerText, LandXML, Mesh2DM };

// The kind of an input from its first bytes: after an optional UTF-8 byte order mark and
// white space, "<?xml" or "<LandXML" is LandXML, the keyword MESH2D is 2DM; anything
// else is the corner text.
TInputKind DetectInputKind(const char* Head, size_t Size);

// Bytes in blocks, from an open file (from its current position) or from memory.
class TByteSource {
 public:
  explicit TByteSource(std::FILE* File) : FFile(File) {}
  TByteSource(const char* Data, size_t Size) : FData(Data), FLeft(Size) {}
  // Up to Count bytes; 0 at the end. Raises EReadError when the file cannot be read.
  size_t Read(char* Buffer, size_t Count);
  // Blocks of Preferred bytes, or fewer for a small text in memory.
  size_t BlockSize(size_t Preferred) const {
    return FFile ? Preferred : std::min(Preferred, FLeft + 1);
  }

 private:
  std::FILE* FFile = nullptr;
  const char* FData = nullptr;
  size_t FLeft = 0;
};

// The linked model of one LandXML TIN surface: the one named Surface, or the first
// when Surface is empty. Notes (invisible faces left out, disagreeing neighbour links)
// go to Out before the model is returned.
std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromLandXML(TByteSource& Source,
                                                              const std::string& InputName,
                                                              std::ostream& Out,
                                                              const std::string& Surface = "");

// The linked model of a 2DM mesh's triangles; other elements are counted in a note.
std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromMesh2DM(TByteSource& Source,
                                                              const std::string& InputName,
                                                              std::ostream& Out);

// Opens FileName and builds its model by its content's kind (the corner text too), as
// the converter does; errors print and give null. For tests and other programs.
std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromFile(const std::string& FileName,
                                                           std::ostream& Out,
                                                           const std::string& Surface = "");

// The same for a file opened for reading at its start; InputName names it in messages.
std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromOpenFile(std::FILE* File,
                                                               const std::string& InputName,
                                                               std::ostream& Out,
                                                               const std::string& Surface = "");

namespace interchange {

// Point ids to point numbers (0-based, in order of appearance). Ids that come in
// ascending order (the usual case) cost nothing beyond a list; the first id out of order
// moves them all to a hash map.
class TPointIds {
 public:
  // False when Id is taken already.
  bool Add(std::int64_t Id);
  // The number of Id, or -1.
  std::int64_t Find(std::int64_t Id) const;
  size_t Count() const { return FCount; }
  // The ids of point numbers Numbers (each below Count()), in the same order.
  std::vector<std::int64_t> IdsOf(const std::vector<std::int64_t>& Numbers) const;

 private:
  // On huge pages: a large surface's ids would otherwise cost a page fault per 4 KB.
  THugeVector<std::int64_t> FSorted;
  std::unordered_map<std::int64_t, std::int64_t> FMap;
  size_t FCount = 0;
};

// The header's name for a name given as UTF-8: Latin-1 bytes (the header's character
// set), a character outside it as '?', cut to kvx::NameSize - 1 characters (the field
// keeps a terminating zero). Bytes that are not UTF-8 are taken as Latin-1 characters.
std::string HeaderNameOfText(std::string_view Text);
// Names the model after a surface or mesh (UTF-8), as the header can hold it; a note
// when it cannot hold the name as it is.
void NameModel(conv::TKelvaneTINModel& Model, const std::string& Name, std::ostream& Out);

// The points' plan extents and the merge index's set-up for Faces faces.
void SetUpMerge(conv::TKelvaneTINModel& Model, const conv::TPosition* Points, size_t Count,
                std::int64_t Faces);
inline void SetUpMerge(conv::TKelvaneTINModel& Model, const std::vector<conv::TPosition>& Points,
                       std::int64_t Faces) {
  SetUpMerge(Model, Points.data(), Points.size(), Faces);
}
// Merges the three corners of a face and adds its triangle (none when two corners merge);
// the triangle's number, or 0. Vertices receives the corners' vertex numbers.
int AddFace(conv::TKelvaneTINModel& Model, const conv::TPosition* Corners, std::int32_t* Vertices);

// The words a format uses for its faces and points, in the notes of TDropReport.
struct TDropWords {
  const char* Face;         // "face"
  const char* Point;        // "point"
  const char* NotUsedWhen;  // "that no visible face uses"
};

// What a reading of points and faces loses or joins without an error, for notes after
// the model is built: faces that became no triangle (two corners one vertex after the
// merge), points merged with another point's vertex, points no face used. Scripts and
// users would otherwise see a model with fewer faces or points than the file and no
// reason. Holds a vertex number per point: four bytes a point.
class TDropReport {
 public:
  // Room for Count points (more may come).
  void SetPoints(size_t Count) {
    if (Count > FVertexOf.size()) FVertexOf.resize(Count, 0);
  }
  // Face (numbered as the format numbers it) with corners at point numbers Points
  // (0-based) went to the merge, its corners became Vertices and it became Triangle
  // (0 for none).
  void Face(std::int64_t Face, const std::int64_t* Points, const std::int32_t* Vertices,
            int Triangle) {
    for (int k = 0; k < 3; ++k) {
      const auto P = static_cast<size_t>(Points[k]);
      if (P >= FVertexOf.size()) FVertexOf.resize(std::max(P + 1, FVertexOf.size() * 2), 0);
      if (FVertexOf[P] == 0) FVertexOf[P] = Vertices[k];
    }
    if (Triangle == 0 && ++FDropped <= Shown) FDroppedFaces.push_back(Face);
  }
  // One line for each kind of loss there was, naming the first few ids: Ids gives the
  // points' ids (and how many there were), Vertices is the model's vertex count.
  void Write(std::ostream& Out, const TDropWords& Words, const TPointIds& Ids, int Vertices) const;

  static constexpr int Shown = 5;

 private:
  THugeVector<std::int32_t> FVertexOf;  // per point number: the vertex of its first use, or 0
  long long FDropped = 0;
  std::vector<std::int64_t> FDroppedFaces;
};
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// An integer of at most 18 digits with an optional sign, the whole of [First, Last).
bool ParseInteger(const char* First, const char* Last, std::int64_t& Value);
// Splits [P, End) at white space into at most Max fields; the count of fields found, or
// Max + 1 when there are more.
int SplitFields(const char* P, const char* End, const char** First, const char** Last, int Max);

// Both readers take the text in blocks of this size, and refuse an item (a P or F text,
// a 2DM line) longer than LongestItem rather than keep it: memory stays bounded.
inline constexpr size_t ReadBlock = size_t{1} << 20;
inline constexpr size_t LongestItem = 4096;

}  // namespace interchange
