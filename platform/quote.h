// platform/quote.h -- bad input as messages show it: a few dozen characters at most, with
// control bytes, escape sequences and bytes beyond ASCII written as escapes, so a message is
// one short printable line whatever the input held (a NUL byte, a 10 MB word, a colour code).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The longest piece of input a message quotes.
constexpr std::size_t QUOTE_LIMIT = 40;

// `text` in double quotes, escaped; cut after `limit` bytes with "..." and the full length
// added: "abc" or "abcdef..." (10485760 bytes).
std::string quote(std::string_view text, std::size_t limit = QUOTE_LIMIT);
// The same escapes and cut, without the quotes: for a whole message from elsewhere.
std::string printable(std::string_view text, std::size_t limit);

} // namespace platform
