/*
 * Builds the GeoJSON text by hand in one string, line by line, and passes it to the stream
 * whenever it grows large.
 */
#include "ContoursGeoJson.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "NumberText.h"

namespace {

void AppendNumber(std::string& S, double V) {
  if (!std::isfinite(V))
    throw std::invalid_argument("A contour coordinate is not a finite number.");
  char Buf[NumberTextRoom];
  S.append(Buf, PutNumber(Buf, Buf + sizeof Buf, V));
}

}  // namespace

// A throw can come after earlier pieces were written, so Out may then hold an incomplete document.
void WriteContoursGeoJson(const TContourSet& Set, TStream& Out) {
  std::string S = "{\"type\":\"FeatureCollection\",\"features\":[";
  // Kept apart from S, which is emptied between pieces and so cannot tell whether a comma is due.
  bool First = true;
  for (const TContourLine& L : Set.Lines) {
    S += First ? "\n" : ",\n";
    First = false;
    S += "{\"type\":\"Feature\",\"properties\":{\"elevation\":";
    AppendNumber(S, L.Level);
    if (L.Index) S += ",\"index\":true";
    S += "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (size_t i = 0; i < L.Points.size(); ++i) {
      S += i ? ",[" : "[";
      AppendNumber(S, L.Points[i].X);
      S += ',';
      AppendNumber(S, L.Points[i].Y);
      S += ']';
    }
    S += "]}}";
    // Hand over in pieces so a big set never builds one huge string.
    if (S.size() > (1u << 16)) {
      // Tested only between lines, so a piece can exceed 65536 bytes by nearly one line's whole
      // text.
      Out.Write(S.data(), S.size());
      S.clear();
    }
  }
  S += "\n]}\n";
  Out.Write(S.data(), S.size());
}
