// cli -- the command-line refusals every program of ours shares: a wrong option ends the
// program with exit code 2 and one short line "PROGRAM: what is wrong" (escaped and cut, as
// bad input is everywhere); --help shows the help and --version the version line, and both
// end with 0. Whole-number options are
// read here too, so that each is refused in its own words rather than the option library's.
#pragma once
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "platform/quote.h"
#include "tools/common/version.h"

namespace cli {

// Parses argv into `app`. Returns the exit code when the program must end now (0 after
// --help or --version, 2 for a wrong option), or nothing when it goes on.
inline std::optional<int> parse(CLI::App& app, int argc, char** argv, const char* program) {
    app.set_version_flag("--version", VERSION_LINE, "print the version and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", VERSION_LINE);
        return 0;
    } catch (const CLI::ValidationError& e) {  // our own words, the input already quoted: see number()
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 2;
    } catch (const CLI::ParseError& e) {
        // The option library's message holds what was given, verbatim: keep it one short line.
        std::fprintf(stderr, "%s: %s (see --help)\n", program, platform::printable(e.what(), 160).c_str());
        return 2;
    }
    return std::nullopt;
}

// The given text as a message shows it: plain when it is a short run of digits and signs,
// else quoted and escaped.
inline std::string shown(const std::string& text) {
    const bool plain = !text.empty() && text.size() <= platform::QUOTE_LIMIT &&
                       text.find_first_not_of("+-0123456789") == std::string::npos;
    return plain ? text : platform::quote(text);
}

// A whole-number option from `least` to `most`, decimal, no sign unless `least` is negative.
// Anything else is refused: "--frames: 0 is not a positive whole number", "--frames:
// 99999999999999999999 is above the largest, 2147483647".
template <typename T>
CLI::Option* number(CLI::App& app, const std::string& name, std::optional<T>& target, T least, T most,
                    const std::string& help) {
    return app.add_option_function<std::string>(
        name,
        [&target, name, least, most](const std::string& text) {
            const std::string from = least == 1 ? "a positive whole number"
                                                : "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
            T value{};
            const char* first = text.data();
            const char* last = text.data() + text.size();
            if (first != last && *first == '-' && least >= 0) throw CLI::ValidationError(name + ": " + shown(text) + " is not " + from);
            const auto [end, ec] = std::from_chars(first, last, value);
            if (ec == std::errc::result_out_of_range && end == last)
                throw CLI::ValidationError(name + ": " + shown(text) + " is " + (*first == '-' ? "below the least, " + std::to_string(least) : "above the largest, " + std::to_string(most)));
            if (ec != std::errc() || end != last || value < least) throw CLI::ValidationError(name + ": " + shown(text) + " is not " + from);
            if (value > most) throw CLI::ValidationError(name + ": " + shown(text) + " is above the largest, " + std::to_string(most));
            target = value;
        },
        help);
}

} // namespace cli
