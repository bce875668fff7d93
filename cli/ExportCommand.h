// kvx export MODEL.kvx OUT [--format landxml|2dm]: the model in another tool's format.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kvxcli {
int RunExport(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);
}
