// platform/quote.cpp -- quoting bad input for messages.
#include "platform/quote.h"

namespace platform {

namespace {

void escape(std::string& out, unsigned char c) {
    static const char HEX[] = "0123456789abcdef";
    switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    default: break;
    }
    // As `c` is unsigned, `c >> 4` stays within 0..15 for bytes from 0x80 up: 0xe9 indexes digits
    // 14 and 9 and gives \xe9.
    if (c < 0x20 || c >= 0x7f) {
        out += "\\x";
        out += HEX[c >> 4];
        out += HEX[c & 15];
    } else {
        out += static_cast<char>(c);
    }
}

// The limit counts input bytes before escaping, so the result can be four times as long; text of
// exactly `limit` bytes is not cut.
std::string escaped(std::string_view text, std::size_t limit, bool& cut) {
    cut = text.size() > limit;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) escape(out, static_cast<unsigned char>(text[i]));
    return out;
}

} // namespace

std::string quote(std::string_view text, std::size_t limit) {
    bool cut = false;
    std::string out(1, '"');
    out += escaped(text, limit, cut);
    out += '"';
    // Added after the closing quote, apart from the input: abcdef at limit 3 gives "abc"... (6
    // bytes).
    if (cut) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string printable(std::string_view text, std::size_t limit) {
    bool cut = false;
    std::string out = escaped(text, limit, cut);
    // Dots alone mark the cut here, without the full length.
    if (cut) out += "...";
    return out;
}

} // namespace platform
