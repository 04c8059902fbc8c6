// Reading the editable sources: one reader for every text file of assets/, so that a source
// that is missing, a folder, empty or absurdly large is refused in one line naming it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "assets.h"

namespace assets {

std::string read_source(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) throw AssetError(path.string() + ": no such file");
    if (fs::is_directory(status)) throw AssetError(path.string() + ": is a folder, not a source file");
    if (!fs::is_regular_file(status)) throw AssetError(path.string() + ": is not a regular file");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) throw AssetError(path.string() + ": cannot be read");
    if (size == 0) throw AssetError(path.string() + ": is empty");
    if (size > MAX_SOURCE_BYTES)
        throw AssetError(path.string() + ": is " + std::to_string(size) + " bytes; a source file may hold at most " +
                         std::to_string(MAX_SOURCE_BYTES));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw AssetError(path.string() + ": cannot be read (" + std::strerror(errno) + ")");
    std::string text(static_cast<std::size_t>(size), '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
    if (got != text.size() || std::ferror(file.get())) throw AssetError(path.string() + ": cannot be read");
    return text;
}

} // namespace assets
