// Contour lines as GeoJSON: a FeatureCollection of LineStrings, each with its
// "elevation" (and "index": true for index contours), coordinates [easting, northing]
// written as the shortest decimals that read back to the very same doubles.
#pragma once

#include "Contours.h"
#include "Streams.h"

// Raises std::invalid_argument when a coordinate is not finite (JSON has no such number);
// write errors are the stream's.
void WriteContoursGeoJson(const TContourSet& Set, TStream& Out);
