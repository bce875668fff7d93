// The viewer's model: the mesh of a KVX file together with what the file carries beyond
// vertices and triangles (the header record, the model name, the boundary triangles and
// the start points), and the loader.
//
// Ownership: the mesh's lists own the vertices and triangles, StartPoints owns its start
// points, Edges only refers to triangles of the model. One model object lives for the
// viewer's whole run and is refilled by every load; a load that fails leaves it exactly
// as it was (see LoadFromStream).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Biglist.h"
#include "HealthRules.h"
#include "KVXFormat.h"
#include "Pool.h"
#include "Streams.h"
#include "TriStore.h"
#include "WorkProgress.h"

// A file refused by the loader (not a KVX model, or another format version).
class EKVXReadError : public Exception {
  using Exception::Exception;
};

class TKVXVertex : public TTriVertex {
 public:
  using TTriVertex::TTriVertex;
  const char* ClassName() const override { return "TKVXVertex"; }
  KVX_POOLED_ALLOCATION(TKVXVertex)
};

class TKVXVertices : public TTriVertices {
 public:
  const char* ClassName() const override { return "TKVXVertices"; }
};

class TKVXTriangle : public TTriangle {
 public:
  using TTriangle::TTriangle;
  const char* ClassName() const override { return "TKVXTriangle"; }
  KVX_POOLED_ALLOCATION(TKVXTriangle)
};

class TKVXTriangles : public TTriangles {
 public:
  const char* ClassName() const override { return "TKVXTriangles"; }
};

// The boundary triangles in file order: triangles with at least one side without a
// neighbour, each once. Owns nothing.
class TKVXEdges : public TObjectList {
 public:
  const char* ClassName() const override { return "TKVXEdges"; }
  TKVXTriangle* Edge(int Index) const { return TypedAt<TKVXTriangle>(Index); }
};

// A plan position inside the model and the triangle it lies in.
class TKVXStartPoint : public TBaseObject {
 public:
  const char* ClassName() const override { return "TKVXStartPoint"; }
  double Y = 0;                      // northing, offset added
  double X = 0;                      // easting
  TKVXTriangle* Triangle = nullptr;  // not owned
};

class TKVXStartPoints : public TOwnedObjectList {
 public:
  const char* ClassName() const override { return "TKVXStartPoints"; }
  TKVXStartPoint* StartPoint(int Index) const { return TypedAt<TKVXStartPoint>(Index); }
};

// Where the loader finds a file's bytes: in memory (Data), or in an open file read at
// positions (Fd); Size is the whole stream's.
struct TRecordBytes {
  const std::uint8_t* Data = nullptr;
  int Fd = -1;
  std::int64_t Size = 0;
};

class TKelvaneTINModel : public TTriangleMesh {
 public:
  TKelvaneTINModel();
  ~TKelvaneTINModel() override;
  const char* ClassName() const override { return "TKelvaneTINModel"; }

  // The mesh's Clear, then empties Edges, frees the start points and empties the name.
  // The header record stays.
  void Clear() override;

  // Reads one model from the stream's current position; the header's section offsets
  // are positions in the stream. Refused files raise EKVXReadError with "File is not a
  // Kelvane TIN Model." or "Unable to read this version of Kelvane TIN Model file.";
  // a section or record beyond the end of the stream is "Stream read error"; sections
  // that share bytes with each other or with the header are refused with "Sections of
  // the file overlap.", so the elements made never outnumber what the file backs; a vertex
  // or triangle number out of range, or a negative count, is the list index error of
  // the list concerned. Whatever fails, the model, its header and name and every
  // reference into it stay as they were: the file is loaded into a fresh model whose
  // content replaces this one's only once everything has been read. Vertices and
  // triangles are numbered 1..n in file order; the search index is built.
  // Progress, when given, hears of the records read every so many records and may
  // cancel the load there (EWorkCancelled), which also leaves this model as it was.
  // Without IndexNow the index is left to be built when first needed (or in the
  // background: BuildIndexInBackground).
  void LoadFromStream(TStream& Stream, TWorkProgress* Progress = nullptr, bool IndexNow = true);
  // Reads the file into memory and loads it.
  void LoadFromFile(const std::string& FileName);
  // Replaces this model's content, header, name and search index by Loaded's, which is
  // left empty: how a model loaded elsewhere (on another thread) is shown in one step.
  void TakeLoaded(TKelvaneTINModel& Loaded);

  TKVXVertices& KVXVertices() const { return static_cast<TKVXVertices&>(Vertices()); }
  TKVXTriangles& KVXTriangles() const { return static_cast<TKVXTriangles&>(Triangles()); }
  TKVXEdges& Edges() const { return *FEdges; }
  TKVXStartPoints& StartPoints() const { return *FStartPoints; }
  // The 149 header bytes of the loaded file; all zero before the first load.
  const TKVXFileHeader& Header() const { return FHeader; }
  const std::string& ModelName() const { return FModelName; }

  // Per triangle of the last load, in list order, the SideMask bits (TriSides.h): which
  // sides a drawing of every side once draws, and which are open. Worked out from the
  // records while they are decoded, so nobody has to visit the scattered neighbours
  // for it; handed over (this model keeps none) to whoever draws the model.
  std::vector<std::uint8_t> TakeSideFlags() { return std::move(FSideFlags); }

 private:
  // Fills this (fresh, empty) model from the stream's bytes; H, read at HeaderAt, has
  // passed the checks.
  void ReadSections(const TRecordBytes& Bytes, std::int64_t HeaderAt, const TKVXFileHeader& H,
                    TWorkProgress* Progress);
  // Exchanges the content of the four lists with Source's (this model's are empty):
  // the list objects stay, only their items change hands.
  void TakeContentOf(TKelvaneTINModel& Source);

  std::unique_ptr<TKVXEdges> FEdges;
  std::unique_ptr<TKVXStartPoints> FStartPoints;
  TKVXFileHeader FHeader{};
  std::string FModelName;
  std::vector<std::uint8_t> FSideFlags;
};

// The health check's limits taken from a file header, and the check of a loaded model
// against its own header.
THealthLimits HealthLimitsOf(const TKVXFileHeader& Header);
inline int CheckModel(const TKVXFileHeader& Header, const TTriangleMesh& Mesh,
                      THealthCheckReceiver& Receiver) {
  return CheckModel(HealthLimitsOf(Header), Mesh, Receiver);
}
