// cli -- the command-line refusals every program of ours shares: a wrong option ends the
// program with exit code 2 and one short line "PROGRAM: what is wrong" (escaped and cut, as
// bad input is everywhere); --help shows the help and --version the version line, and both
// end with 0. Whole-number options are
// read here too, so that each is refused in its own words rather than the option library's.
#pragma once
#include <CLI/CLI.hpp>

#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "platform/quote.h"
#include "tools/common/number_text.h"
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

// A whole-number option from `least` to `most`, read by the one rule (read_number): anything
// else is refused in its words.
template <typename T>
CLI::Option* number(CLI::App& app, const std::string& name, std::optional<T>& target, T least, T most,
                    const std::string& help) {
    return app.add_option_function<std::string>(
        name,
        [&target, name, least, most](const std::string& text) {
            T value{};
            if (const std::string refused = read_number(name, text, least, most, value); !refused.empty())
                throw CLI::ValidationError(refused);
            target = value;
        },
        help);
}

// A program's entry: `body` runs, and a lack of memory anywhere it does not name a file itself
// (the options, the checks before the game) ends it in one line, exit 1, never an abort.
inline int guarded_main(const char* program, int (*body)(int, char**), int argc, char** argv) {
    try {
        return body(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: there is not the memory to start\n", program);
        return 1;
    }
}

} // namespace cli
