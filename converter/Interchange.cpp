#include "Interchange.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "Baseobj.h"
#include "Converter.h"
#include "CoordReader.h"
#include "KVXModel.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsWith(const char* P, const char* End, const char* Word) {
  const size_t N = std::strlen(Word);
  return static_cast<size_t>(End - P) >= N && std::memcmp(P, Word, N) == 0;
}

}  // namespace

TInputKind DetectInputKind(const char* Head, size_t Size) {
  const char* P = Head;
  const char* End = Head + Size;
  if (StartsWith(P, End, "\xEF\xBB\xBF")) P += 3;
  while (P < End && IsBlank(*P)) ++P;
  if (StartsWith(P, End, "<?xml") || StartsWith(P, End, "<LandXML")) return TInputKind::LandXML;
  if (StartsWith(P, End, "MESH2D") && (P + 6 == End || IsBlank(P[6]))) return TInputKind::Mesh2DM;
  return TInputKind::CornerText;
}

size_t TByteSource::Read(char* Buffer, size_t Count) {
  if (FFile == nullptr) {
    const size_t N = std::min(Count, FLeft);
    std::memcpy(Buffer, FData, N);
    FData += N;
    FLeft -= N;
    return N;
  }
  const size_t N = std::fread(Buffer, 1, Count, FFile);
  if (N == 0 && std::ferror(FFile))
    throw EReadError(std::string("Read error: ") + std::strerror(errno));
  return N;
}

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromFile(const std::string& FileName,
                                                           std::ostream& Out,
                                                           const std::string& Surface) {
  struct stat St;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(OpenRegularForReading(FileName, &St),
                                                       &std::fclose);
  return BuildModelFromOpenFile(File.get(), FileName, Out, Surface);
}

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromOpenFile(std::FILE* File,
                                                               const std::string& InputName,
                                                               std::ostream& Out,
                                                               const std::string& Surface) {
  // Enough for a byte order mark, white space and the first keyword; read by offset so
  // that every reader starts at the beginning.
  char Head[256];
  const ssize_t N = ::pread(fileno(File), Head, sizeof Head, 0);
  const TInputKind Kind = DetectInputKind(Head, N > 0 ? static_cast<size_t>(N) : 0);
  if (Kind != TInputKind::LandXML && !Surface.empty()) {
    Out << "--surface applies to LandXML input only; " << InputName << " is not LandXML\n";
    return nullptr;
  }
  if (Kind == TInputKind::CornerText) {
    TCoordReader Reader(File);
    return BuildModelFromText(Reader, InputName, Out);
  }
  TByteSource Source(File);
  if (Kind == TInputKind::LandXML) return BuildModelFromLandXML(Source, InputName, Out, Surface);
  return BuildModelFromMesh2DM(Source, InputName, Out);
}

namespace interchange {

bool TPointIds::Add(std::int64_t Id) {
  if (FMap.empty() && (FSorted.empty() || Id > FSorted.back())) {
    FSorted.push_back(Id);
    ++FCount;
    return true;
  }
  if (FMap.empty()) {
    // The first id out of order: from here on, a hash map.
    FMap.reserve(FSorted.size() * 2);
    for (size_t i = 0; i < FSorted.size(); ++i)
      FMap.emplace(FSorted[i], static_cast<std::int64_t>(i));
    THugeVector<std::int64_t>().swap(FSorted);
  }
  if (!FMap.emplace(Id, static_cast<std::int64_t>(FCount)).second) return false;
  ++FCount;
  return true;
}

std::int64_t TPointIds::Find(std::int64_t Id) const {
  if (!FMap.empty()) {
    const auto It = FMap.find(Id);
    return It == FMap.end() ? -1 : It->second;
  }
  if (FSorted.empty()) return -1;
  // Ids numbered without gaps need no search.
  const std::int64_t First = FSorted.front();
  if (Id >= First && static_cast<std::uint64_t>(Id - First) < FSorted.size() &&
      FSorted[static_cast<size_t>(Id - First)] == Id)
    return Id - First;
  const auto It = std::lower_bound(FSorted.begin(), FSorted.end(), Id);
  return It != FSorted.end() && *It == Id ? It - FSorted.begin() : -1;
}

void SetUpMerge(conv::TKelvaneTINModel& Model, const conv::TPosition* Points, size_t Count,
                std::int64_t Faces) {
  double MinY = 1e99, MinX = 1e99, MaxY = -1e99, MaxX = -1e99;
  for (const conv::TPosition& P : std::span(Points, Count)) {
    MinY = std::min(MinY, P.Y);
    MaxY = std::max(MaxY, P.Y);
    MinX = std::min(MinX, P.X);
    MaxX = std::max(MaxX, P.X);
  }
  // As for the corner text: the index is sized for the corners to come.
  const double Corners = std::clamp(3.0 * static_cast<double>(Faces), 0.0, double{0x3FFFFFFF});
  Model.Vertices.SetUpIndex(static_cast<int>(Corners), conv::CoincidenceTolerance, MaxY, MaxX, MinY,
                            MinX);
}

int AddFace(conv::TKelvaneTINModel& Model, const conv::TPosition* Corners) {
  std::int32_t V[3];
  Model.Vertices.AddVertices(Corners, 3, V);
  const int Before = Model.Triangles.Count();
  Model.Triangles.AddTriangle(V[0], V[1], V[2]);
  return Model.Triangles.Count() > Before ? Model.Triangles.Count() : 0;
}

bool ParseInteger(const char* First, const char* Last, std::int64_t& Value) {
  bool Negative = false;
  if (First < Last && (*First == '+' || *First == '-')) Negative = *First++ == '-';
  if (First == Last || Last - First > 18) return false;
  std::int64_t V = 0;
  for (; First < Last; ++First) {
    if (*First < '0' || *First > '9') return false;
    V = V * 10 + (*First - '0');
  }
  Value = Negative ? -V : V;
  return true;
}

int SplitFields(const char* P, const char* End, const char** First, const char** Last, int Max) {
  int N = 0;
  for (;;) {
    while (P < End && IsBlank(*P)) ++P;
    if (P == End) return N;
    if (N == Max) return Max + 1;
    First[N] = P;
    while (P < End && !IsBlank(*P)) ++P;
    Last[N++] = P;
  }
}

}  // namespace interchange
