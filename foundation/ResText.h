// Numbered texts: the program's own table, optionally overridden by a text library
// beside the program. Both programs look their messages up here, so a translated
// library changes their language without a rebuild.
//
// Library file format (plain UTF-8 text, data only):
//   NUMBER=TEXT       one entry per line; NUMBER is 0..65535
//   # or ;            a comment line; blank lines are ignored
// In TEXT, \n, \t and \\ stand for a line feed, a tab and a backslash. Lines that do not
// follow the format are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <string>

using TStringTable = std::map<std::uint16_t, std::string>;

// The text of string ID (taken mod 65536), at most 1023 characters (UTF-8 characters, not
// bytes); empty when none.
std::string ResourceText(int ID);
// ResourceText(ID), or Default when that is empty.
std::string ResourceTextDef(int ID, const std::string& Default);

// Start-up: reads string 999 of the program's own table; when it names an existing
// file (relative names are taken beside the program), that file becomes the string
// source. ProgramDir is the folder of the running program; empty means "find it".
void InitResourceModule(const std::string& ProgramDir = "");
// End of program: back to the program's own table.
void DoneResourceModule();
// True while a library file supplies the texts.
bool ResourceLibraryLoaded();

// The program's own table. Entry 999 comes from the build (KVX_RESOURCE_LIBRARY).
TStringTable& OwnStringTable();

// Parses a library file's text; exposed for tests.
TStringTable ParseStringLibrary(const std::string& Text);
