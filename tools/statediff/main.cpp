// kestrel-state-diff A B: compares two state files of the headless runner (JSON Lines, one
// object per frame) and names the first frame and field where they part, for the checks that
// the same seed and keys give the same game from every build. Exit 0 when they hold the same
// game, 1 when they differ (or a line cannot be compared), 2 for wrong use or a file that
// cannot be read.
#include <cstdio>
#include <new>
#include <exception>
#include <string>
#include <vector>

#include "tools/common/cli.h"
#include "tools/statediff/compare.h"

namespace {

int run_program(int argc, char** argv) {
    CLI::App app{"kestrel-state-diff: names the first frame and field where two state files part"};
    std::string a, b;
    std::vector<std::string> ignore, ignore_where;
    app.add_option("A", a, "the first state file")->required();
    app.add_option("B", b, "the second state file")->required();
    app.add_option("--ignore", ignore, "top-level fields to leave out (FIELD[,FIELD])")->delimiter(',');
    app.add_option("--ignore-where-differs", ignore_where,
                   "WHEN:FIELD, FIELD left out on the lines where WHEN differs (fps:page_crc)")
        ->delimiter(',');
    if (const auto code = cli::parse(app, argc, argv, "kestrel-state-diff")) return *code;
    statediff::Rules rules;
    rules.ignore = ignore;
    for (const std::string& pair : ignore_where) {
        const auto colon = pair.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == pair.size()) {
            std::fprintf(stderr, "kestrel-state-diff: --ignore-where-differs: %s is not WHEN:FIELD\n",
                         platform::quote(pair).c_str());
            return 2;
        }
        rules.ignore_when.emplace_back(pair.substr(0, colon), pair.substr(colon + 1));
    }
    try {
        const statediff::Result r = statediff::compare_files(a, b, rules);
        if (r.verdict == statediff::Verdict::Unreadable) std::fprintf(stderr, "kestrel-state-diff: %s\n", r.message.c_str());
        else if (r.verdict == statediff::Verdict::Different) std::printf("%s\n", r.message.c_str());
        return static_cast<int>(r.verdict);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrel-state-diff: %s\n", platform::printable(e.what(), 200).c_str());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) { return cli::guarded_main("kestrel-state-diff", run_program, argc, argv); }
