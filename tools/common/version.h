// tools/common/version.h -- the version every program prints for --version, from the one
// number in CMakeLists.txt's project() line.
#pragma once

#ifndef KESTREL_VERSION
#error "KESTREL_VERSION comes from CMakeLists.txt's project() line"
#endif

namespace cli {

// "kestrel 0.1.0": the line `--version` prints, whichever program is asked.
constexpr const char* VERSION_LINE = "kestrel " KESTREL_VERSION;

} // namespace cli
