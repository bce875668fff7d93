// A loaded model written in another tool's format, and the one table of those formats
// that the command line (--format, the extension) and the viewer's save dialog (its type
// filters) both read.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "Contours.h"
#include "Streams.h"
#include "TINModel.h"

enum class TExportFormat { LandXML, Mesh2DM, ContoursGeoJson };

// The levels the contour format writes (Levels.Interval 0: the automatic interval), and
// lines already traced at those levels, when there are, to be written as they are.
struct TContourExport {
  TContourOptions Levels;
  const TContourSet* Traced = nullptr;
};

struct TExportFormatInfo {
  TExportFormat Format;
  const char* Name;        // as --format takes it
  const char* Filter;      // the save dialog's type filter
  const char* Extension;   // added to a name without one, with its dot
  const char* Extensions;  // every extension that selects the format, comma-separated
  bool WholeModel;         // the file holds the model itself (else something made of it)
  // Writes the file; Now goes where a format records when it was written.
  void (*Write)(const TKelvaneTINModel& Model, TStream& Stream, std::time_t Now,
                const TContourExport& Contours);
};

// In the order the dialog lists them.
std::span<const TExportFormatInfo> ExportFormats();
const TExportFormatInfo& ExportFormatInfo(TExportFormat Format);
// nullptr when no format has that name / extension (compared without regard to case).
const TExportFormatInfo* ExportFormatNamed(std::string_view Name);
const TExportFormatInfo* ExportFormatOfFile(std::string_view FileName);

// LandXML 1.2: one TIN surface named after the model, points numbered from 1 in vertex
// order as "northing easting elevation", faces in triangle order with their neighbours
// in the n attribute (side 1-2, 2-3, 3-1; 0 where a side has none).
void WriteLandXML(const TKelvaneTINModel& Model, TStream& Stream, std::time_t Now);
// 2DM: nodes as "ND id easting northing elevation", triangles as E3T with material 1.
// Both write numbers that the converter reads back to the values the model holds (plan
// coordinates as the shortest double text, elevations held as binary32 as the shortest
// float text) and refuse, before writing anything, a model with a vertex that is not a
// finite point (std::invalid_argument naming it).
void Write2DM(const TKelvaneTINModel& Model, TStream& Stream, std::time_t Now);

// GeoJSON LineStrings of the model's contours with their "elevation" (WriteContoursGeoJson):
// the traced lines when given, else those traced at Contours.Levels.
void WriteModelContours(const TKelvaneTINModel& Model, TStream& Stream,
                        const TContourExport& Contours);

// Writes the model to Target through TSafeOutputFile: nothing replaces Target unless
// the whole file was written and synced, and a failure leaves no file behind. Source,
// when given, is the loaded model file's status: a Target that is that file is refused.
// Errors raise EFCreateError or EWriteError naming Target, std::invalid_argument naming
// the first vertex that is not a finite point (the model formats), and the contour
// format's std::invalid_argument for levels the model cannot take. Contours is what the
// contour format writes.
void ExportModel(const TKelvaneTINModel& Model, TExportFormat Format, const std::string& Target,
                 const struct stat* Source = nullptr, const TContourExport& Contours = {});
