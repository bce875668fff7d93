// The converter's run: arguments in, messages out, exit status back.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Args are the command-line arguments without the program name.
int RunCoordsToKVX(const std::vector<std::string>& Args, std::ostream& Out);

class TCoordReader;
namespace conv {
class TKelvaneTINModel;
}

// Both passes over the text: the linked model, or null after printing the line message
// (or the no-triangle message naming InputName). The first pass reads the text in
// pieces of about PieceLength bytes at once (each from a line start); 0 reads it in one
// piece, below 0 picks the length from the text's size. The result is the same.
std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromText(TCoordReader& Reader,
                                                           const std::string& InputName,
                                                           std::ostream& Out,
                                                           std::int64_t PieceLength = -1);

// The end of every input's build: the "no triangles" message (naming InputName) and
// null for a model without triangles, else the model with its neighbours, edges and
// start points.
std::unique_ptr<conv::TKelvaneTINModel> FinishModel(std::unique_ptr<conv::TKelvaneTINModel> Model,
                                                    const std::string& InputName,
                                                    std::ostream& Out);

// The output name: the second argument when given, else the first, with the extension
// of its final path component replaced by ".kvx" (or ".kvx" appended).
std::string OutputFileName(const std::vector<std::string>& Args);
