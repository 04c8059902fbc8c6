#include "assets.h"
namespace assets { void write_sheets(const fs::path&, const fs::path&) {} }
