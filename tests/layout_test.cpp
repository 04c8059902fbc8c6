// tests/layout_test.cpp -- the seams of the tree: only the SDL backend (platform/sdl_*.cpp) and
// its test-only help (tests/support/sdl_*.cpp) may include SDL, and only the web backend (platform/web_system.cpp) Emscripten; platform/
// never includes src/; src/ never includes tools/ or tests/; the turret engine includes
// nothing of src/ but the rule files (src/numbers.h, the number rules, and src/motion.h, the
// motion rules, which depend on nothing of the game but each other); SHIP never includes the
// object manager or the collision code, and the page (SCREEN) never includes SHIP; the object
// manager includes of src/ only the ship, level, turret, image and sprite modules, the
// collision code only the object manager and the ship (both also the page and the rule files);
// every module may include the sound events list (src/SOUNDS.h); the sound library (sound/)
// includes only sound/, src/ and platform/, and neither src/ nor platform/ includes it.
// And the rules written once stay once: outside the rule files no line of src/ steps an
// animation counter or wraps a degree by hand, and no statement draws twice from the random
// source. src/ holds no machine code (intrinsics, per-function targets, CPU probes, compiler
// bit scans: platform/cpu.h chooses) and calls no transcendental function of the C library
// (the game has its own, src/numbers.h). Reads the source tree, links nothing of ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A preprocessor line that pulls in an SDL header: #include / #include_next of SDL*.h or
// SDL2/..., or a __has_include probe for one. Lines in comments or strings do not count.
bool includes_sdl(const std::string& line) {
    static const std::regex include(R"(^\s*#\s*include(_next)?\s*[<"]\s*(SDL2/|SDL))");
    static const std::regex probe(R"(^\s*#.*__has_include(_next)?\s*\(\s*[<"]\s*(SDL2/|SDL))");
    return std::regex_search(line, include) || std::regex_search(line, probe);
}

// The same for Emscripten's own headers (emscripten.h, emscripten/..., html5 through it).
bool includes_emscripten(const std::string& line) {
    static const std::regex include(R"(^\s*#\s*include(_next)?\s*[<"]\s*emscripten[./])");
    static const std::regex probe(R"(^\s*#.*__has_include(_next)?\s*\(\s*[<"]\s*emscripten[./])");
    return std::regex_search(line, include) || std::regex_search(line, probe);
}

bool is_source(const fs::path& p) {
    static const std::vector<std::string> exts = {".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp",
                                                  ".c", ".cc", ".cpp", ".cxx"};
    for (const auto& e : exts)
        if (p.extension() == e) return true;
    return false;
}

// Every source file under the scanned folders with a line that `includes`, relative to the tree.
std::vector<std::string> files_including(const fs::path& root, bool (*includes)(const std::string&), int& scanned) {
    std::vector<std::string> found;
    scanned = 0;
    for (const char* dir : {"src", "tools", "tests", "bench", "platform", "fuzz", "sound"}) {
        if (!fs::is_directory(root / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            if (!entry.is_regular_file() || !is_source(entry.path())) continue;
            ++scanned;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line))
                if (includes(line)) {
                    found.push_back(fs::relative(entry.path(), root).generic_string());
                    break;
                }
        }
    }
    return found;
}

TEST(Layout, RecognisesSdlIncludes) {
    const struct { const char* line; bool sdl; } cases[] = {
        {"#include <SDL.h>", true},
        {"#include <SDL2/SDL.h>", true},
        {"  #  include \"SDL_video.h\"", true},
        {"#include_next <SDL_events.h>", true},
        {"#if __has_include(<SDL2/SDL.h>)", true},
        {"#include \"platform/sdl_system.h\"", false},
        {"#include <string>", false},
        {"// #include <SDL.h>", false},
        {"const char* s = \"#include <SDL.h>\";", false},
    };
    for (const auto& c : cases) EXPECT_EQ(includes_sdl(c.line), c.sdl) << c.line;
}

TEST(Layout, OnlyTheSdlBackendIncludesSdl) {
    int scanned = 0;
    const auto found = files_including(KESTREL_SOURCE_DIR, includes_sdl, scanned);
    // The backend itself must be seen, or the scan proves nothing.
    ASSERT_GT(scanned, 10) << "no sources found under " << KESTREL_SOURCE_DIR;
    EXPECT_NE(std::find(found.begin(), found.end(), "platform/sdl_system.cpp"), found.end())
        << "the scan did not find the SDL backend's own include";
    static const std::regex allowed(R"(^(platform|tests/support)/sdl_[a-z_]+\.cpp$)");
    for (const auto& file : found)
        EXPECT_TRUE(std::regex_match(file, allowed)) << file << " includes SDL; only the SDL backend may";
}

TEST(Layout, OnlyTheWebBackendIncludesEmscripten) {
    const struct { const char* line; bool emscripten; } cases[] = {
        {"#include <emscripten.h>", true},
        {"#include <emscripten/html5.h>", true},
        {"#if __has_include(<emscripten/emscripten.h>)", true},
        {"#include \"platform/web_system.h\"", false},
        {"// #include <emscripten/html5.h>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(includes_emscripten(c.line), c.emscripten) << c.line;

    int scanned = 0;
    const auto found = files_including(KESTREL_SOURCE_DIR, includes_emscripten, scanned);
    EXPECT_NE(std::find(found.begin(), found.end(), "platform/web_system.cpp"), found.end())
        << "the scan did not find the web backend's own include";
    for (const auto& file : found)
        EXPECT_EQ(file, "platform/web_system.cpp") << file << " includes Emscripten; only the web backend may";
}

// ---- include rules ---------------------------------------------------------------------------

// The file a quoted #include names, relative to the tree: beside the including file if it is
// there, else from the top of the tree. Empty for <...> includes and lines that are none.
std::string included_file(const std::string& line, const fs::path& from, const fs::path& root) {
    static const std::regex include(R"re(^\s*#\s*include(_next)?\s*"([^"]+)")re");
    std::smatch m;
    if (!std::regex_search(line, m, include)) return {};
    const fs::path beside = from.parent_path() / m[2].str();
    const fs::path named = fs::exists(root / beside) ? beside : fs::path(m[2].str());
    return named.lexically_normal().generic_string();
}

struct Include {
    std::string file;      // the including file, relative to the tree
    std::string included;  // what it includes, relative to the tree
};

std::vector<Include> includes_under(const fs::path& root, const char* dir) {
    std::vector<Include> found;
    if (!fs::is_directory(root / dir)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
        if (!entry.is_regular_file() || !is_source(entry.path())) continue;
        const fs::path file = fs::relative(entry.path(), root);
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const std::string inc = included_file(line, file, root);
            if (!inc.empty()) found.push_back({file.generic_string(), inc});
        }
    }
    return found;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// What a file may not include, or an empty text when the include is allowed.
std::string broken_rule(const Include& inc) {
    const std::string& f = inc.file;
    const std::string& i = inc.included;
    if (starts_with(f, "platform/") && (starts_with(i, "src/") || starts_with(i, "sound/")))
        return "platform/ never includes src/ or sound/";
    if (starts_with(f, "src/") && (starts_with(i, "tools/") || starts_with(i, "tests/") || starts_with(i, "sound/")))
        return "src/ never includes tools/, tests/ or sound/";
    if (starts_with(f, "sound/") && !starts_with(i, "sound/") && !starts_with(i, "src/") &&
        !starts_with(i, "platform/"))
        return "the sound library includes only sound/, src/ and platform/";
    const bool rule_file = i == "src/numbers.h" || i == "src/motion.h";
    if ((f == "src/numbers.h" || f == "src/motion.h") && starts_with(i, "src/") && !rule_file)
        return "the rule files include nothing of src/ but each other";
    // The sound events list (src/SOUNDS.h) depends on nothing of the game: every module may raise.
    if (i == "src/SOUNDS.h") return {};
    if (starts_with(f, "src/TURRET_MODULE") && starts_with(i, "src/") && !rule_file &&
        !starts_with(i, "src/TURRET_MODULE"))
        return "the turret engine includes nothing of src/ but src/numbers.h and src/motion.h";
    if (starts_with(f, "src/SHIP") && (starts_with(i, "src/OBJECT") || starts_with(i, "src/COLLIDE")))
        return "SHIP never includes the object manager or the collision code";
    if (starts_with(f, "src/SCREEN") && starts_with(i, "src/SHIP"))
        return "the page never includes SHIP (the ship draws its own energy bar)";
    // Beside the modules each names, both may include the page (SCREEN) and the number rules.
    auto one_of = [&](std::initializer_list<const char*> allowed) {
        for (const char* a : allowed)
            if (starts_with(i, a)) return true;
        return false;
    };
    if (starts_with(f, "src/OBJECTS") && starts_with(i, "src/") &&
        !one_of({"src/OBJECTS", "src/SHIP.h", "src/LEVEL.h", "src/TURRET_MODULE.h", "src/IMAGE.h", "src/SPRITE.h",
                 "src/SCREEN.h", "src/numbers.h", "src/motion.h"}))
        return "the object manager includes of src/ only the ship, level, turret, image, sprite and page modules";
    if (starts_with(f, "src/COLLIDE") && starts_with(i, "src/") &&
        !one_of({"src/COLLIDE", "src/OBJECTS.h", "src/SHIP.h", "src/SCREEN.h", "src/numbers.h", "src/motion.h"}))
        return "the collision code includes of src/ only the object manager, the ship and the page";
    return {};
}

TEST(Layout, ReadsQuotedIncludesRelativeToTheTree) {
    const fs::path root = KESTREL_SOURCE_DIR;
    EXPECT_EQ(included_file("#include \"src/LEVEL.h\"", "src/main.cpp", root), "src/LEVEL.h");
    EXPECT_EQ(included_file("  #  include \"LEVEL.h\"  // beside it", "src/main.cpp", root), "src/LEVEL.h");
    EXPECT_EQ(included_file("#include \"platform/files.h\"", "src/LEVEL.cpp", root), "platform/files.h");
    EXPECT_EQ(included_file("#include <vector>", "src/main.cpp", root), "");
    EXPECT_EQ(included_file("// #include \"src/main.h\"", "platform/files.cpp", root), "");
}

TEST(Layout, RulesTellAllowedFromForbiddenIncludes) {
    const struct { Include inc; bool allowed; } cases[] = {
        {{"platform/files.cpp", "platform/files.h"}, true},
        {{"platform/headless.cpp", "src/main.h"}, false},
        {{"src/LEVEL.cpp", "platform/files.h"}, true},
        {{"src/main.cpp", "tools/headless/state.h"}, false},
        {{"src/IMAGE.cpp", "tests/support/page_fixture.h"}, false},
        {{"src/TURRET_MODULE.cpp", "src/TURRET_MODULE.h"}, true},
        {{"src/TURRET_MODULE.cpp", "src/numbers.h"}, true},
        {{"src/TURRET_MODULE.cpp", "src/motion.h"}, true},
        {{"src/motion.h", "src/numbers.h"}, true},
        {{"src/motion.h", "src/OBJECTS.h"}, false},
        {{"src/numbers.h", "src/SCREEN.h"}, false},
        {{"src/SCREEN.cpp", "src/SHIP.h"}, false},
        {{"src/SHIP.cpp", "src/motion.h"}, true},
        {{"src/TURRET_MODULE.h", "src/SCREEN.h"}, false},
        {{"src/SHIP.cpp", "src/SCREEN.h"}, true},
        {{"src/SHIP.cpp", "src/OBJECTS.h"}, false},
        {{"src/SHIP.h", "src/COLLIDE.h"}, false},
        {{"src/main.cpp", "src/OBJECTS.h"}, true},
        {{"src/OBJECTS.h", "src/TURRET_MODULE.h"}, true},
        {{"src/OBJECTS_ENEMY.cpp", "src/SHIP.h"}, true},
        {{"src/OBJECTS.cpp", "src/LEVEL.h"}, true},
        {{"src/OBJECTS.cpp", "src/SPRITE.h"}, true},
        {{"src/OBJECTS.cpp", "src/COLLIDE.h"}, false},
        {{"src/OBJECTS_EFFECT.cpp", "src/main.h"}, false},
        {{"src/OBJECTS.cpp", "src/FONT.h"}, false},
        {{"src/COLLIDE.cpp", "src/OBJECTS.h"}, true},
        {{"src/COLLIDE.cpp", "src/SHIP.h"}, true},
        {{"src/COLLIDE_OVERLAP.cpp", "src/SCREEN.h"}, true},
        {{"src/COLLIDE.cpp", "src/LEVEL.h"}, false},
        {{"src/COLLIDE.cpp", "src/main.h"}, false},
        {{"src/COLLIDE.cpp", "src/motion.h"}, true},
        {{"src/OBJECTS_MAIN.cpp", "src/motion.h"}, true},
        {{"tools/headless/state.cpp", "src/main.h"}, true},
        {{"src/main.cpp", "sound/sound.h"}, false},
        {{"platform/headless.cpp", "sound/sound.h"}, false},
        {{"sound/sound.cpp", "src/SOUNDS.h"}, true},
        {{"sound/sound.cpp", "platform/files.h"}, true},
        {{"sound/sound.cpp", "tools/common/cli.h"}, false},
        {{"src/TURRET_MODULE.cpp", "src/SOUNDS.h"}, true},
        {{"src/COLLIDE.cpp", "src/SOUNDS.h"}, true},
        {{"src/SHIP.cpp", "src/SOUNDS.h"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(broken_rule(c.inc).empty(), c.allowed) << c.inc.file << " -> " << c.inc.included;
}

TEST(Layout, EveryIncludeKeepsTheRules) {
    const fs::path root = KESTREL_SOURCE_DIR;
    std::size_t seen = 0;
    for (const char* dir : {"src", "platform", "sound"}) {
        for (const Include& inc : includes_under(root, dir)) {
            ++seen;
            const std::string rule = broken_rule(inc);
            EXPECT_TRUE(rule.empty()) << inc.file << " includes " << inc.included << ": " << rule;
        }
    }
    ASSERT_GT(seen, 20u) << "no includes found under " << root;
}

// ---- the same game on every machine -------------------------------------------------------------

// What ties the game core to one kind of processor or one C library, on a line outside its
// comments: a vector intrinsics header, an intrinsic or vector type, a per-function target, a
// CPU probe, a compiler bit scan (std::countr_zero and its kin serve), or a libm sine, cosine,
// arc tangent, exponential, logarithm or power, whose last bit differs between libraries.
std::string machine_tie(std::string line) {
    const std::size_t comment = line.find("//");
    if (comment != std::string::npos) line.erase(comment);
    static const struct { std::regex pattern; const char* what; } ties[] = {
        {std::regex(R"(#\s*include\s*[<"]\s*(\w*intrin\.h|wasm_simd128\.h|arm_neon\.h|arm_sve\.h))"), "a vector intrinsics header"},
        {std::regex(R"(\b_mm\d*_\w+|\b__m(64|128|256|512)\w*|\bv128_t\b|\bwasm_\w+\()"), "a vector intrinsic or type"},
        {std::regex(R"(__attribute__\s*\(\(\s*target)"), "a per-function target"},
        {std::regex(R"(__builtin_cpu_\w+)"), "a CPU probe"},
        {std::regex(R"(__builtin_(ctz|clz|ffs|popcount|parity)\w*)"), "a compiler bit scan"},
        {std::regex(R"(\bstd::(a?sinh?|a?cosh?|a?tanh?|atan2|exp2?|expm1|log(2|10|1p)?|pow|hypot|cbrt)f?\s*\()"),
         "a transcendental function of the C library"},
    };
    for (const auto& t : ties)
        if (std::regex_search(line, t.pattern)) return t.what;
    return {};
}

TEST(Layout, RecognisesWhatTiesTheCoreToAMachine) {
    const struct { const char* line; bool tie; } cases[] = {
        {"#include <emmintrin.h>", true},
        {"#  include <immintrin.h>", true},
        {"#include <wasm_simd128.h>", true},
        {"#include <arm_neon.h>", true},
        {"    const __m128i zero = _mm_setzero_si128();", true},
        {"    __m256i v;", true},
        {"const v128_t E = wasm_v128_load(row);", true},
        {"__attribute__((target(\"avx2\"))) void f();", true},
        {"    __builtin_cpu_init();", true},
        {"    return __builtin_ctzll(word);", true},
        {"    const double a = std::atan2(y, x);", true},
        {"    b.M_XV = num::f32(std::cos(angle) * speed);", true},
        {"    return std::countr_zero(word);", false},
        {"    const double a = num::atan2(y, x);", false},
        {"    const double r = std::sqrt(d) + std::floor(v) + std::nearbyint(w);", false},
        {"#include \"platform/contact.h\"", false},
        {"    // the SSE2 form (_mm_movemask_epi8) lives in platform/contact.cpp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(!machine_tie(c.line).empty(), c.tie) << c.line;
}

TEST(Layout, TheCoreIsTheSameOnEveryMachine) {
    const fs::path root = KESTREL_SOURCE_DIR;
    int scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
        if (!entry.is_regular_file() || !is_source(entry.path())) continue;
        ++scanned;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string tie = machine_tie(line);
            EXPECT_TRUE(tie.empty()) << fs::relative(entry.path(), root).generic_string() << ":" << n << " holds " << tie
                                     << " (vector code belongs in platform/, maths in src/numbers.h): " << line;
        }
    }
    ASSERT_GT(scanned, 10) << "no sources found under " << root / "src";
}

// ---- rules written once ---------------------------------------------------------------------

// The text of a source file with its comments blanked (string literals kept as they are, but
// a "//" inside one is not taken for a comment): what the rule guards read.
std::string without_comments(const std::string& text) {
    std::string out = text;
    enum { CODE, LINE, BLOCK, STRING, CHAR } state = CODE;
    for (std::size_t n = 0; n < out.size(); ++n) {
        const char c = out[n], next = n + 1 < out.size() ? out[n + 1] : '\0';
        switch (state) {
        case CODE:
            if (c == '/' && next == '/') state = LINE, out[n] = ' ';
            else if (c == '/' && next == '*') state = BLOCK, out[n] = ' ';
            else if (c == '"') state = STRING;
            else if (c == '\'') state = CHAR;
            break;
        case LINE:
            if (c == '\n') state = CODE;
            else out[n] = ' ';
            break;
        case BLOCK:
            if (c == '*' && next == '/') state = CODE, out[n] = out[n + 1] = ' ', ++n;
            else if (c != '\n') out[n] = ' ';
            break;
        case STRING:
        case CHAR:
            if (c == '\\') ++n;
            else if (c == (state == STRING ? '"' : '\'')) state = CODE;
            break;
        }
    }
    return out;
}

// What a statement (code without comments, from one ';', '{' or '}' to the next) copies of the
// rule files, or an empty text: an animation counter stepped and masked by hand, or an image
// wrapped by a frame count ((n + 1) & 7, % M_MAX_FRAME: motion::animate, count_round and
// next_frame), a degree wrapped by % 360 (motion::wrap_degree), or two draws from the random
// source (the order of evaluation is not fixed, and the order of draws is part of the game).
std::string copied_rule(const std::string& statement) {
    static const std::regex counter(R"(\+\s*1\s*\)\s*&\s*\d)");
    static const std::regex frame_wrap(R"(%\s*[\w.>-]*MAX_?FRAME\b)");
    static const std::regex degree_wrap(R"(%\s*360\b)");
    static const std::regex draw(R"(\b(random_draw|draw_int)\s*\()");
    if (std::regex_search(statement, counter)) return "an animation counter stepped by hand (motion::count_round)";
    if (std::regex_search(statement, frame_wrap)) return "an image wrapped by hand (motion::next_frame)";
    if (std::regex_search(statement, degree_wrap)) return "a degree wrapped by hand (motion::wrap_degree)";
    const auto draws = std::distance(std::sregex_iterator(statement.begin(), statement.end(), draw),
                                     std::sregex_iterator());
    if (draws > 1) return "two random draws in one statement";
    return {};
}

// Every statement of src/ outside the rule files that copies a rule, as "file: statement: why".
std::vector<std::string> rule_copies(const fs::path& root, int& scanned) {
    std::vector<std::string> found;
    scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
        if (!entry.is_regular_file() || !is_source(entry.path())) continue;
        const std::string file = fs::relative(entry.path(), root).generic_string();
        if (file == "src/numbers.h" || file == "src/motion.h") continue;
        ++scanned;
        std::ifstream in(entry.path());
        const std::string text = without_comments(std::string(std::istreambuf_iterator<char>(in), {}));
        std::size_t from = 0;
        while (from < text.size()) {
            const std::size_t to = std::min(text.find_first_of(";{}", from), text.size());
            const std::string statement = text.substr(from, to - from);
            const std::string why = copied_rule(statement);
            if (!why.empty()) found.push_back(file + ": " + statement + ": " + why);
            from = to + 1;
        }
    }
    return found;
}

TEST(Layout, RuleGuardsTellCopiesFromUses) {
    const struct { const char* code; bool copy; } cases[] = {
        {"e.M_ANIM_FLAG = (e.M_ANIM_FLAG + 1) & 7", true},
        {"state.JETANIM = (state.JETANIM+1)&3", true},
        {"M_FRAME = (M_FRAME + 1) % M_MAX_FRAME", true},
        {"f.M_FRAME = f.M_MAX_FRAME > 0 ? (f.M_FRAME + 1) % f.M_MAX_FRAME : 0", true},
        {"b.FRAME = (b.FRAME + 1) % b.MAXFRAME", true},
        {"a = ((a % 360) + 360) % 360", true},
        {"M_ANGLE = (M_ANGLE + 10) %360", true},
        {"x = platform::random_draw() * 2 + platform::random_draw()", true},
        {"v = num::draw_int(360) + num::draw_int(4)", true},
        {"motion::animate(M_ANIM_FLAG, motion::OBJECT_PACE, M_FRAME, M_MAX_FRAME)", false},
        {"M_ANGLE = motion::wrap_degree(M_ANGLE + 3)", false},
        {"M_BULLET_DELAY = num::round_even(platform::random_draw() * 156) + 100", false},
        {"B.ANIM = static_cast<std::int32_t>(static_cast<std::uint32_t>(B.ANIM) + 1u)", false},
        {"x = (y & 3) + 1", false},
        {"n = 3600 % 36", false},
    };
    for (const auto& c : cases) EXPECT_EQ(copied_rule(c.code).empty(), !c.copy) << c.code;

    // Comments are no code: a rule named in one is no copy; a string's "//" starts none.
    EXPECT_EQ(without_comments("a; // (n + 1) & 7\nb;"), "a; " + std::string(14, ' ') + "\nb;");
    EXPECT_EQ(without_comments("x /* % 360 */ y"), "x " + std::string(11, ' ') + " y");
    EXPECT_EQ(without_comments("s = \"//\"; t"), "s = \"//\"; t");
}

TEST(Layout, RulesAreWrittenOnceInTheRuleFiles) {
    int scanned = 0;
    const auto found = rule_copies(KESTREL_SOURCE_DIR, scanned);
    ASSERT_GT(scanned, 10) << "no sources found under " << KESTREL_SOURCE_DIR << "/src";
    for (const auto& copy : found) ADD_FAILURE() << copy;
}

} // namespace
