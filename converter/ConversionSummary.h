// The converter's optional outputs: nothing at all on success (--quiet), or one more
// line after the usual ones with what the conversion made of the text (--summary). The
// usual lines stay exactly as they are without an option: scripts read them.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace conv {
class TKelvaneTINModel;
}

struct TConversionOptions {
  bool Quiet = false;    // --quiet, -q
  bool Summary = false;  // --summary, -v
};

// Runs Body on a buffer and passes the buffer on to Out only when Body fails (nonzero).
int RunQuietly(std::ostream& Out, const std::function<int(std::ostream&)>& Body);

// "Summary: 12 corners read, 6 vertices after merging, 0 degenerate triangles dropped,
// 4 open sides, 0 non-manifold sides" for a model with neighbours linked.
std::string ConversionSummaryText(const conv::TKelvaneTINModel& Model, long long CornersRead);
