#include "Converter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CoordReader.h"
#include "KVXModel.h"
#include "SafeFile.h"
#include "TextPasses.h"

namespace {

const char* const UsageLines[] = {
    "Format: CoordsToKVX <ASCII File> [KVX File]",
    "Format of input file is space-separated triangle coordinates:",
    "Y1 X1 Z1",
    "Y2 X2 Z2",
    "Y3 X3 Z3",
    "",
    "Y1 X1 Z1",
    "Y2 X2 Z2",
    "Y3 X3 Z3",
    "",
    "...",
};

struct TFileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};

std::unique_ptr<std::FILE, TFileCloser> OpenInput(const std::string& Name) {
  std::FILE* F = std::fopen(Name.c_str(), "rb");
  if (F == nullptr) {
    const int Err = errno;
    throw EFOpenError("Cannot open file \"" + Name + "\". " +
                      (Err == ENOENT ? std::string("File not found") : std::strerror(Err)));
  }
  std::unique_ptr<std::FILE, TFileCloser> File(F);
  // The text is read twice and by offset: a folder, pipe or device cannot be.
  struct stat St;
  if (::fstat(::fileno(F), &St) != 0 || !S_ISREG(St.st_mode))
    throw EFOpenError("Cannot open file \"" + Name + "\". " +
                      (S_ISDIR(St.st_mode) ? std::strerror(EISDIR) : "Not a regular file"));
  return File;
}

}  // namespace

std::string OutputFileName(const std::vector<std::string>& Args) {
  std::string Name = Args.size() >= 2 ? Args[1] : Args[0];
  const size_t Slash = Name.rfind('/');
  const size_t Dot = Name.rfind('.');
  if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash)) Name.erase(Dot);
  return Name + ".kvx";
}

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromText(TCoordReader& Reader,
                                                           const std::string& InputName,
                                                           std::ostream& Out,
                                                           std::int64_t PieceLength) {
  Reader.ScanForLineMode();
  auto Model = TTextPasses(Reader, PieceLength).Run(Out);
  if (!Model) return nullptr;

  if (Model->Triangles.Count() == 0) {
    Out << "No triangles found in " << InputName << "; nothing written\n";
    return nullptr;
  }
  Model->BuildNeighbours();
  Model->BuildEdges();
  Model->BuildStartPoints();
  return Model;
}

int RunCoordsToKVX(const std::vector<std::string>& Args, std::ostream& Out) {
  Out << "ASCII to Kelvane KVX Converter\n";
  if (Args.empty()) {
    for (const char* Line : UsageLines) Out << Line << '\n';
    return 0;
  }
  try {
    const std::string& InputName = Args[0];
    std::unique_ptr<conv::TKelvaneTINModel> Model;
    {
      auto Input = OpenInput(InputName);
      TCoordReader Reader(Input.get());
      Model = BuildModelFromText(Reader, InputName, Out);
    }
    if (!Model) return 1;
    const std::string OutputName = OutputFileName(Args);
    TSafeOutputFile Output(OutputName);
    TBufferedWriteStream Buffered(Output.Stream());
    Model->SaveToStream(Buffered);
    Buffered.Flush();
    Buffered.Flush();
    Output.Commit();
    Out << Model->Header.NumberOfTriangles << " triangles written to " << OutputName << '\n';
    return 0;
  } catch (const std::bad_alloc&) {
    Out << "Out of memory\n";
    return 1;
  } catch (const std::exception& E) {
    Out << E.what() << '\n';
    return 1;
  }
}
