// The section profile's text and axes, without Qt: the CSV the profile window copies and
// saves, and the round-number ticks of its axes.
#pragma once

#include <string>
#include <vector>

#include "Profile.h"

// "distance,easting,northing,elevation" and one line per sample, numbers as the
// shortest decimals that read back to the same doubles; an empty line marks each gap
// (where the line leaves the model), so a spreadsheet's chart breaks there too.
std::string ProfileCsv(const std::vector<TProfileSample>& Samples);

// Ticks at a round step (1, 2 or 5 times a power of ten) giving about Wanted of them
// within Min..Max, ascending; none for an empty or not finite range.
std::vector<double> RoundTicks(double Min, double Max, int Wanted);
