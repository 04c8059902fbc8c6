// Nothing lost: what every program of ours writes is whole or not there, never over one of its
// own inputs, never cut by a full disk or a failed start, and every refusal is one line. One
// table of the careless and hostile commands, each checked for its exit code, its line and
// the files it must leave as they were or must not leave at all.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "support/headless_run.h"

namespace fs = testrun::fs;
using testrun::fs::path;

namespace {

struct Ran {
    int code = -1;
    std::string out, err;
};

// Runs `command` in a shell in `folder`; `${D}` in it names the test's folder, `${BIN}` the
// build folder, `${DATA}` a copy of the data folder.
Ran run_in(const path& folder, std::string command, const path& d) {
    auto put = [&](const std::string& from, const std::string& to) {
        for (std::size_t at; (at = command.find(from)) != std::string::npos;) command.replace(at, from.size(), to);
    };
    put("${D}", d.string());
    put("${BIN}", testrun::binary_dir().string());
    put("${DATA}", (d / "data").string());
    const std::string shell = "cd " + folder.string() + " && " + command + " >" + (d / "stdout").string() + " 2>" +
                              (d / "stderr").string();
    const int status = std::system(shell.c_str());
    Ran r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = testrun::read_file(d / "stdout");
    r.err = testrun::read_file(d / "stderr");
    return r;
}

const std::string USERS = "the user's own file, kept\n";

// Files in `folder` whose names say they are a writer's temporary files.
std::vector<std::string> leftovers(const path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.path().extension() == ".tmp" || e.path().extension() == ".part") found.push_back(e.path().string());
    return found;
}

bool png_complete(const std::string& bytes) {
    return bytes.size() > 20 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
           bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        d_ = testrun::temp_folder("outputs");
        fs::copy(testrun::data_dir(), d_ / "data");
        fs::create_directories(d_ / "play");
        for (const char* name : {"user.txt", "same.keys"}) std::ofstream(d_ / name) << USERS;
        std::ofstream(d_ / "same.keys", std::ios::trunc) << "# seed 1 frames 5\n1 -\n";
        std::ofstream(d_ / "empty.keys");
        std::ofstream(d_ / "like.keys") << "# Seed 5 frames 10\n1 -\n";
        std::ofstream(d_ / "late.keys") << "1 -\n# seed 5 frames 10\n";
        std::ofstream(d_ / "long.keys") << "# frames 9223372036854775807\n1 -\n";
        fs::copy(d_ / "data", d_ / "broken");
        fs::remove(d_ / "broken" / "kv.pal");
        // A full disk and a read-only one: small tmpfs mounts (we run as root in CI).
        for (const char* name : {"full", "ro"}) fs::create_directories(d_ / name);
        mounted_ = ::mount("tmpfs", (d_ / "full").c_str(), "tmpfs", 0, "size=200k") == 0 &&
                   ::mount("tmpfs", (d_ / "ro").c_str(), "tmpfs", MS_RDONLY, "size=200k") == 0;
    }
    void TearDown() override {
        ::umount((d_ / "full").c_str());
        ::umount((d_ / "ro").c_str());
        fs::remove_all(d_);
    }
    path d_;
    bool mounted_ = false;
};

TEST_F(Outputs, EveryOutputIsWholeOrAbsentAndEveryRefusalOneLine) {
    const std::string headless = "${BIN}/kestrel-headless --data ${DATA}";
    // No display at all: the recorder must refuse without a window, whatever the machine has.
    const std::string record = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ${BIN}/kestrel-record";
    const std::string assets = "${BIN}/kestrel-assets --src " KESTREL_SOURCE_DIR "/assets";
    struct Case {
        const char* what;
        std::string command;
        int code;
        std::string says;                 // the start of the last line on stderr
        std::vector<std::string> intact;  // files left exactly as they were
        std::vector<std::string> absent;  // outputs that must not be there
        bool needs_mount = false;
        const char* folder = "";          // where it runs, below the test's folder
    };
    const Case cases[] = {
        {"the key script as the state", headless + " --keys ${D}/same.keys --state ${D}/same.keys", 2,
         "kestrel-headless: ${D}/same.keys: --state names the key script (--keys)", {"same.keys"}, {}},
        {"a data file as the state", "${BIN}/kestrel-headless --frames 5 --state kv.pal", 2,
         "kestrel-headless: kv.pal: --state names a data file", {"data/kv.pal"}, {}, false, "data"},
        {"both outputs one file", headless + " --frames 5 --state ${D}/x --objmap ${D}/x", 2,
         "kestrel-headless: ${D}/x: given for both --state and --objmap; nothing was written", {}, {"x"}},
        {"no data folder", "${BIN}/kestrel-headless --data /nonexistent --frames 5 --state ${D}/user.txt", 1,
         "kestrel-headless: /nonexistent: no such data folder", {"user.txt"}, {}},
        {"a failed start", "${BIN}/kestrel-headless --data ${D}/broken --frames 5 --state ${D}/user.txt --objmap ${D}/m",
         1, "kestrel-headless: kv.pal: cannot be opened in", {"user.txt"}, {"m"}},
        {"a full disk", headless + " --frames 300 --state ${D}/full/s.jsonl", 1,
         "kestrel-headless: ${D}/full/s.jsonl: cannot be written (No space left on device)", {}, {"full/s.jsonl"}, true},
        {"a read-only folder", headless + " --frames 5 --objmap ${D}/ro/map", 1,
         "kestrel-headless: ${D}/ro/map: cannot be written (Read-only file system)", {}, {"ro/map"}, true},
        {"frames on a full disk", headless + " --frames 100 --png ${D}/full --png-every 1 --page-png", 1,
         "kestrel-headless: ${D}/full/", {}, {}, true},
        // Endless runs are refused.
        {"no frames", headless + " --seed 5 --state ${D}/user.txt", 2,
         "kestrel-headless: how many frames? give --frames N, or a key script whose header says", {"user.txt"}, {}},
        {"an empty key script", headless + " --keys ${D}/empty.keys", 2, "kestrel-headless: how many frames?", {}, {}},
        {"a header in capitals", headless + " --keys ${D}/like.keys", 2, "kestrel-headless: how many frames?", {}, {}},
        {"a late header", headless + " --keys ${D}/late.keys", 1,
         "kestrel-headless: ${D}/late.keys: line 2: a header after the first step", {}, {}},
        {"a header past 32 bits", headless + " --keys ${D}/long.keys", 1,
         "kestrel-headless: ${D}/long.keys: line 1: the frame count \"9223372036854775807\" is above the largest, "
         "2147483647", {}, {}},
        {"no options", "${BIN}/kestrel-headless", 2,
         "kestrel-headless: give --frames N or a key script with a header \"# seed N frames N\"", {}, {}},
        // The recorder refuses before it plays, and leaves nothing.
        {"the recorder without a display", record + " --state ${D}/user.txt", 1, "kestrel-record: ", {"user.txt"}, {},
         false, "play"},
        {"the recorder in a read-only folder", record + " --out ${D}/ro", 1,
         "kestrel-record: cannot write the recording in ${D}/ro (Read-only file system); choose another folder with "
         "--out DIR", {}, {}, true, "play"},
        {"the recorder with no such folder", record + " --out ${D}/nowhere", 2,
         "kestrel-record: --out \"${D}/nowhere\": no such folder", {}, {}, false, "play"},
        {"the recorder over a data file", record + " --state kv.pal", 2,
         "kestrel-record: kv.pal: --state names a data file", {"data/kv.pal"}, {}, false, "data"},
        // The asset tool: whole data files or none, never over the sources.
        {"data files on a full disk", assets + " --out ${D}/full/data", 1, "kestrel-assets: ${D}/full/data/", {}, {}, true},
        {"data files over their sources", "${BIN}/kestrel-assets --src ${D}/data --out ${D}/data/", 2,
         "kestrel-assets: ${D}/data/: --out names the sources' folder (--src)", {"data/kv.pal"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_mount && !mounted_) {
            std::printf("note: \"%s\" is skipped: mounting a tmpfs is refused here\n", c.what);
            continue;
        }
        std::vector<std::string> before;
        for (const auto& f : c.intact) before.push_back(testrun::read_file(d_ / f));
        const Ran r = run_in(d_ / c.folder, c.command, d_);
        EXPECT_EQ(r.code, c.code) << r.err;
        std::string says = c.says;
        for (std::size_t at; (at = says.find("${D}")) != std::string::npos;) says.replace(at, 4, d_.string());
        const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) == std::string::npos
                                                  ? 0 : r.err.rfind('\n', r.err.size() - 2) + 1);
        EXPECT_EQ(last.substr(0, says.size()), says) << r.err;
        // One line; the look-alike header's warning before it, the usage before "no options".
        if (c.code != 0 && std::string(c.what) != "no options") {
            EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), std::string(c.what) == "a header in capitals" ? 2 : 1)
                << r.err;
        }
        for (std::size_t i = 0; i < c.intact.size(); ++i)
            EXPECT_EQ(testrun::read_file(d_ / c.intact[i]), before[i]) << c.intact[i] << " was touched";
        for (const auto& f : c.absent) EXPECT_FALSE(fs::exists(d_ / f)) << f << " was left";
        EXPECT_EQ(leftovers(d_), std::vector<std::string>{}) << "temporary files were left";
    }
    // The look-alike header is named before the refusal.
    const Ran like = run_in(d_, headless + " --keys ${D}/like.keys", d_);
    EXPECT_EQ(like.err.substr(0, like.err.find('\n')),
              "kestrel-headless: " + (d_ / "like.keys").string() +
                  ": line 1: \"# Seed 5 frames 10\" is read as a comment, not as the header \"# seed N frames N\"");
    // A game's streamed copy left by a crash is named at the recorder's next start, and kept.
    const std::string left = "# seed 5\n1 -\n40 up\n";
    std::ofstream(d_ / "play" / "kestrel-x.keys.part") << left;
    const Ran named = run_in(d_ / "play", record, d_);
    EXPECT_EQ(named.err.substr(0, named.err.find('\n')),
              "kestrel-record: ./kestrel-x.keys.part is the recording of a game that did not end (its last keys begin "
              "at frame 40); kestrel-headless --keys ./kestrel-x.keys.part --frames N replays it");
    EXPECT_EQ(testrun::read_file(d_ / "play" / "kestrel-x.keys.part"), left);
    if (!mounted_) return;
    // What a full disk left is whole: every frame a complete PNG, every data file all its bytes.
    int frames = 0;
    for (const auto& e : fs::directory_iterator(d_ / "full")) {
        if (e.path().extension() != ".png") continue;
        ++frames;
        EXPECT_TRUE(png_complete(testrun::read_file(e.path()))) << e.path();
    }
    EXPECT_GT(frames, 0);
}

TEST_F(Outputs, WhatARunWritesReplacesTheFileWholeAndGoesStraightThroughToADevice) {
    const Ran r = run_in(d_, "${BIN}/kestrel-headless --data ${DATA} --frames 3 --state ${D}/user.txt --objmap /dev/stdout", d_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(testrun::read_states(d_ / "user.txt").size(), 3u);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 11) << "the object map: its width and ten rows";
    EXPECT_EQ(leftovers(d_), std::vector<std::string>{});
    // Through a symbolic link: the file it names is replaced, the link stays.
    fs::create_directories(d_ / "elsewhere");
    fs::create_symlink(d_ / "elsewhere" / "states.jsonl", d_ / "link.jsonl");
    std::ofstream(d_ / "elsewhere" / "states.jsonl") << USERS;
    ASSERT_EQ(run_in(d_, "${BIN}/kestrel-headless --data ${DATA} --frames 2 --state link.jsonl", d_).code, 0);
    EXPECT_TRUE(fs::is_symlink(d_ / "link.jsonl"));
    EXPECT_EQ(testrun::read_states(d_ / "elsewhere" / "states.jsonl").size(), 2u);
    // Data files from a disk that fills up: each there is whole, the one that did not fit is not.
    if (!mounted_) GTEST_SKIP() << "mounting a tmpfs is refused here";
    const Ran full = run_in(d_, "${BIN}/kestrel-assets --src " KESTREL_SOURCE_DIR "/assets --out ${D}/full/data", d_);
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find(": cannot be written (No space left on device)"), std::string::npos) << full.err;
    for (const auto& e : fs::directory_iterator(d_ / "full" / "data"))
        EXPECT_EQ(testrun::read_file(e.path()), testrun::read_file(testrun::data_dir() / e.path().filename()))
            << e.path() << " is not the whole file";
}

// The version is a side channel: it prints one line and exits 0, whatever else is given.
TEST(Version, EveryProgramPrintsTheOneVersion) {
    for (const char* program : {"kestrel-headless", "kestrel-record", "kestrel-assets", "kestrel-state-diff"}) {
        const path d = testrun::temp_folder("version");
        fs::create_directories(d / "here");
        const Ran r = run_in(d / "here", (testrun::binary_dir() / program).string() + " --version", d);
        EXPECT_EQ(r.code, 0) << program << ": " << r.err;
        EXPECT_EQ(r.out, "kestrel 0.1.0\n") << program;
        EXPECT_TRUE(fs::is_empty(d / "here")) << program << " left files";
        fs::remove_all(d);
    }
}

// Start-up short of memory, at limits around the program's own size: a normal run or the one
// line that says what could not be done, never an abort.
TEST(LowMemory, StartUpEndsNormallyOrInTheOneLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#else
    int normal = 0, refused = 0;
    for (int kb = 6800; kb <= 12000; kb += 200) {
        const auto r = testrun::headless("--data " + testrun::data_dir().string() + " --frames 3",
                                         "ulimit -v " + std::to_string(kb) + ";");
        SCOPED_TRACE(std::to_string(kb) + " kB: " + r.err);
        if (r.code == 0) {
            ++normal;
            continue;
        }
        // At the very bottom the loader cannot map the C library (127), or the C++ runtime
        // has not the memory to raise its first exception at all and ends the process before
        // any code of ours can answer: below what a program can do anything about.
        if (r.code == 127 || r.err.find("terminate called without an active exception") != std::string::npos) continue;
        ++refused;
        EXPECT_EQ(r.code, 1);
        // The one failure the game reports itself, a bitmap's memory, shows its own message
        // first (the headless screen prints it), then the one line naming the bitmap.
        const bool shown = r.err.rfind("error allocating memory to hold BMP", 0) == 0;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), shown ? 2 : 1);
        EXPECT_NE(r.err.find("there is not the memory to"), std::string::npos);
    }
    EXPECT_GT(normal, 0);
    EXPECT_GT(refused, 0) << "no limit was low enough to matter: the test no longer tests";
#endif
}

} // namespace
