// The one way numbers become text in every file and report the tool set writes (model
// exports, CSV reports, GeoJSON, kvx info): the shortest text that a reader taking
// decimals to the nearest double (strtod, from_chars, the converter's readers) reads
// back to exactly the value given. Nothing here allocates except the std::string forms.
#pragma once

#include <cstddef>
#include <string>

// Room any Put... below needs, with a margin: at most 17 digits, 5 leading zeros, sign,
// point and exponent.
inline constexpr std::size_t NumberTextRoom = 48;

// The shortest text that reads back to Value: plain decimals for zero and magnitudes
// from 1e-5 to below 1e15 (survey coordinates stay "4178563.25", not "4.17856325e+06"),
// an exponent outside them. Non-finite values are spelled NaN, INF and -INF (XML
// Schema's spellings, which strtod reads too); a caller that may not write them refuses
// them first. Returns the end of the text; [First, Last) must hold NumberTextRoom chars.
char* PutNumber(char* First, char* Last, double Value);

// A binary32 value for a reader that reads a double and then rounds it to binary32: the
// shortest text of the float ("0.1", not "0.10000000149011612"), unless that double
// rounding would land on another float, in which case the double's own shortest text,
// which reads back to the float exactly.
char* PutBinary32(char* First, char* Last, float Value);

std::string NumberText(double Value);
std::string Binary32Text(float Value);
