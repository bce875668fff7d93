/*
 * Looks up numbered texts in one of two tables: the loaded library's when there is one, otherwise
 * the built-in one. InitResourceModule finds the library's name in entry 999 of the built-in
 * table, parses the file and sets Loaded last, which is what switches ResourceText over. Both
 * tables are function-local statics used without a lock, so loading or unloading must not overlap
 * lookups in other threads.
 */
#include "ResText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform.h"

namespace {

constexpr size_t MaxTextLength = 1023;
constexpr size_t MaxLibraryNameLength = 255;

TStringTable MakeOwnTable() {
  TStringTable T;
#ifdef KVX_RESOURCE_LIBRARY
  T[999] = KVX_RESOURCE_LIBRARY;
#endif
  return T;
}

struct TResourceModule {
  bool Loaded = false;
  TStringTable Library;
};

TResourceModule& Module() {
  static TResourceModule M;
  return M;
}

// The first MaxChars characters of a UTF-8 text; never splits a character.
std::string LeadingChars(const std::string& S, size_t MaxChars) {
  size_t Chars = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    if ((static_cast<unsigned char>(S[i]) & 0xC0) == 0x80) continue;  // continuation byte
    // Reached at the first byte of the character after the last one kept: for "aéb" with MaxChars
    // 2 that is byte 3, so the result is the three bytes of "aé".
    if (Chars++ == MaxChars) return S.substr(0, i);
  }
  return S;
}

bool IsRegularFile(const std::string& Path) {
  std::error_code Err;
  // The overload with an error code returns false on failure instead of throwing, so a missing
  // path just means no library.
  return std::filesystem::is_regular_file(Path, Err);
}

}  // namespace

TStringTable& OwnStringTable() {
  static TStringTable T = MakeOwnTable();
  return T;
}

std::string ResourceText(int ID) {
  const auto Key = static_cast<std::uint16_t>(static_cast<unsigned>(ID) & 0xFFFFu);
  // A loaded library replaces the built-in table as a whole: a number it lacks gives an empty
  // text, not the built-in one.
  const TStringTable& T = Module().Loaded ? Module().Library : OwnStringTable();
  auto It = T.find(Key);
  if (It == T.end()) return std::string();
  return LeadingChars(It->second, MaxTextLength);
}

std::string ResourceTextDef(int ID, const std::string& Default) {
  std::string S = ResourceText(ID);
  return S.empty() ? Default : S;
}

TStringTable ParseStringLibrary(const std::string& Text) {
  TStringTable T;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.empty() || Line[0] == '#' || Line[0] == ';') continue;
    size_t Eq = Line.find('=');
    // Eq is also the length of the number, so at most five digits are read and N stays within
    // 99999, which cannot overflow a long.
    if (Eq == std::string::npos || Eq == 0 || Eq > 5) continue;
    long N = 0;
    bool Digits = true;
    for (size_t i = 0; i < Eq; ++i) {
      if (Line[i] < '0' || Line[i] > '9')
        Digits = false;
      else
        N = N * 10 + (Line[i] - '0');
    }
    if (!Digits || N > 65535) continue;
    std::string Value;
    Value.reserve(Line.size() - Eq);
    for (size_t i = Eq + 1; i < Line.size(); ++i) {
      char c = Line[i];
      // An unknown escape, or a backslash at the end of the line, falls through and is kept as
      // written: \q stays \q.
      if (c == '\\' && i + 1 < Line.size()) {
        char e = Line[i + 1];
        if (e == 'n') {
          Value += '\n';
          ++i;
          continue;
        }
        if (e == 't') {
          Value += '\t';
          ++i;
          continue;
        }
        if (e == '\\') {
          Value += '\\';
          ++i;
          continue;
        }
      }
      Value += c;
    }
    // When a number occurs twice, the later line wins.
    T[static_cast<std::uint16_t>(N)] = std::move(Value);
  }
  return T;
}

void InitResourceModule(const std::string& ProgramDir) {
  // Unloading first means that each early return below leaves the built-in texts in use, even
  // after an earlier successful load.
  DoneResourceModule();
  std::string Name = OwnStringTable().count(999) ? OwnStringTable().at(999) : std::string();
  Name = LeadingChars(Name, MaxLibraryNameLength);
  if (Name.empty()) return;
  std::string Dir = ProgramDir.empty() ? platform::ProgramFolder() : ProgramDir;
  if (!Dir.empty() && Dir.back() != '/') Dir += '/';
  const std::string Path = Name[0] == '/' ? Name : Dir + Name;
  if (!IsRegularFile(Path)) return;
  std::ifstream F(Path, std::ios::binary);
  if (!F) return;  // an unreadable library silently leaves the program's own texts
  std::ostringstream S;
  S << F.rdbuf();
  if (F.bad()) return;
  Module().Library = ParseStringLibrary(S.str());
  Module().Loaded = true;
}

void DoneResourceModule() {
  Module().Loaded = false;
  Module().Library.clear();
}

bool ResourceLibraryLoaded() { return Module().Loaded; }
