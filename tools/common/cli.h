// cli -- the command-line refusals every program of ours shares: a wrong option ends the
// program with exit code 2 and one short line "PROGRAM: what is wrong" (escaped and cut, as
// bad input is everywhere); --help shows the
// help and ends with 0.
#pragma once
#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>

#include "platform/quote.h"

namespace cli {

// Parses argv into `app`. Returns the exit code when the program must end now (0 after
// --help, 2 for a wrong option), or nothing when it goes on.
inline std::optional<int> parse(CLI::App& app, int argc, char** argv, const char* program) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        // The option library's message holds what was given, verbatim: keep it one short line.
        std::fprintf(stderr, "%s: %s (see --help)\n", program, platform::printable(e.what(), 160).c_str());
        return 2;
    }
    return std::nullopt;
}

} // namespace cli
