/*
 * Prints a model's header fields, counts, extents and areas as aligned rows of text. The header
 * rows come from THeaderInfoCore and the rest from one SummariseModel result, and both go through
 * Row to share a layout. Nothing but the help is written to Out until the model has loaded, so a
 * failed run leaves no partial listing there.
 */
#include "InfoCommand.h"

#include <iomanip>

#include "CliModel.h"
#include "HeaderInfoCore.h"
#include "KvxProgram.h"
#include "ModelSummary.h"
#include "NumberText.h"

namespace kvxcli {

namespace {

const char Usage[] =
    "Usage: kvx info [--] MODEL.kvx\n"
    "\n"
    "Shows the model file's header fields (as the viewer's File Header window does), the\n"
    "numbers of vertices, triangles, edge triangles and start points, the extents and\n"
    "elevation range of the vertices, and the plan (2-D) and 3-D surface areas.\n";

// setw holds for the next output only, so it pads Name and not Value; a name longer than 26
// characters is printed whole and pushes its value to the right. The left alignment stays set on
// Out afterwards.
void Row(std::ostream& Out, const std::string& Name, const std::string& Value) {
  Out << "  " << std::left << std::setw(26) << Name << ' ' << Value << '\n';
}

// Measured values in the text the exports write, so they read back to what the model holds.
std::string Range(double Min, double Max) { return NumberText(Min) + " .. " + NumberText(Max); }

}  // namespace

int RunInfo(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  if (AsksForHelp(Args)) {
    Out << Usage;
    return 0;
  }
  TParsedArgs Parsed;
  if (!ParseArgs("info", Args, {}, Parsed, Err)) return 1;
  if (Parsed.Operands.size() != 1) {
    Err << "kvx info: expected one model file\n" << Usage;
    return 1;
  }
  const std::string& FileName = Parsed.Operands[0];
  TKelvaneTINModel Model;
  if (!LoadModel("info", FileName, Model, Err)) return 1;

  Out << "File: " << FileName << "\n\nHeader:\n";
  THeaderInfoCore Header;
  // NumberText is handed over as the formatter, so numbers in the header read the same as those in
  // the sections below.
  Header.ShowHeader(Model.Header(), NumberText);
  for (const THeaderInfoCore::TRow& R : Header.Rows()) Row(Out, R.Name, R.Value);

  const TModelSummary S = SummariseModel(Model);
  Out << "\nCounts:\n";
  Row(Out, "Vertices", std::to_string(S.Vertices));
  Row(Out, "Triangles", std::to_string(S.Triangles));
  Row(Out, "Edge triangles", std::to_string(S.EdgeTriangles));
  Row(Out, "Start points", std::to_string(S.StartPoints));
  Out << "\nExtents of the vertices:\n";
  // Without vertices there is no minimum or maximum to show, so a single row with an empty value
  // takes the place of the three ranges.
  if (S.HasVertices) {
    Row(Out, "Easting", Range(S.MinX, S.MaxX));
    Row(Out, "Northing", Range(S.MinY, S.MaxY));
    Row(Out, "Elevation", Range(S.MinZ, S.MaxZ));
  } else {
    Row(Out, "(no vertices)", "");
  }
  Out << "\nSurface area:\n";
  Row(Out, "2-D (plan)", NumberText(S.Area2D));
  Row(Out, "3-D", NumberText(S.Area3D));
  return 0;
}

}  // namespace kvxcli
