// cli::read_number -- the one rule for a whole number a user gives (an option, the page's
// address): decimal, no sign unless negative numbers are allowed, within bounds, and refused
// in the same words everywhere, the input quoted and cut as bad input is in every message.
// No option library here: the web page uses it too.
#pragma once
#include <charconv>
#include <optional>
#include <string>

#include "platform/quote.h"

namespace cli {

// The given text as a message shows it: plain when it is a short run of digits and signs,
// else quoted and escaped.
inline std::string shown(const std::string& text) {
    const bool plain = !text.empty() && text.size() <= platform::QUOTE_LIMIT &&
                       text.find_first_not_of("+-0123456789") == std::string::npos;
    return plain ? text : platform::quote(text);
}

// `text` as a whole number from `least` to `most` into `value`; empty when it is one, else the
// line that refuses it: "--frames: 0 is not a positive whole number", "--frames:
// 99999999999999999999 is above the largest, 2147483647".
template <typename T>
std::string read_number(const std::string& name, const std::string& text, T least, T most, T& value) {
    const std::string from = least == 1 ? "a positive whole number"
                                        : "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '-' && least >= 0) return name + ": " + shown(text) + " is not " + from;
    T read{};
    const auto [end, ec] = std::from_chars(first, last, read);
    if (ec == std::errc::result_out_of_range && end == last)
        return name + ": " + shown(text) + " is " +
               (*first == '-' ? "below the least, " + std::to_string(least) : "above the largest, " + std::to_string(most));
    if (ec != std::errc() || end != last || read < least) return name + ": " + shown(text) + " is not " + from;
    if (read > most) return name + ": " + shown(text) + " is above the largest, " + std::to_string(most);
    value = read;
    return "";
}

} // namespace cli
