// kvx info MODEL.kvx: the header fields, counts, extents, areas and elevation range.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kvxcli {
int RunInfo(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);
}
