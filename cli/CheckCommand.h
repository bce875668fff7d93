// kvx check MODEL.kvx [--report FILE.csv]: exit 0 clean, 2 findings, 1 unreadable.
#pragma once

#include "KvxProgram.h"

namespace kvxcli {
int RunCheck(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);
}
