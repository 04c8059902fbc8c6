// kestrel-assets as a contributor meets it: a source file that is empty, a folder or missing,
// an output that cannot be written and a wrong option each end the tool with one line that
// names the fault, never a crash; the sound sheet holds every effect and the music.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/sound.h"
#include "tools/common/wav.h"

namespace fs = std::filesystem;

namespace {

// Exit code and error text of one run of the tool; standard output is not kept.
struct Result {
    int code = -1;
    std::string err;
};

// Runs the tool through the shell, so args may carry shell syntax such as a redirection, and a
// path with spaces in it would be split. Standard error goes to a scratch file that is read back
// and deleted.
Result assets_tool(const std::string& args) {
    // The process id keeps test processes running side by side apart; runs within one process
    // reuse the name one after another.
    const fs::path err = fs::temp_directory_path() / ("kestrel-assets-" + std::to_string(::getpid()) + ".err");
    const std::string cmd = std::string(KESTREL_BINARY_DIR "/kestrel-assets ") + args + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    Result r;
    // A death by signal becomes 128 plus its number, as shells report it: a segmentation fault,
    // signal 11, gives 139. A crash therefore can't pass for the 1 or 2 the tests expect.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(err);
    std::ostringstream s;
    s << in.rdbuf();
    r.err = s.str();
    fs::remove(err);
    return r;
}

// A copy of assets/ to break, and an output folder beside it.
class AssetsTool : public ::testing::Test {
protected:
    // Tests also call this by hand inside their loops, so it first clears what the last round
    // left, broken sources and output alike. The output folder is not made here.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kestrel-assets-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy(KESTREL_SOURCE_DIR "/assets", dir_ / "src", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir_); }
    Result build() { return assets_tool("--src " + (dir_ / "src").string() + " --out " + (dir_ / "out").string()); }
    fs::path dir_;
};

// Counts line ends, not text: a message without its closing newline counts as 0, so a result of 1
// means exactly one finished line.
std::size_t lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

TEST_F(AssetsTool, RefusesABrokenSourceFileByName) {
    const char* sources[] = {"font/glyphs.art",       "level/base.txt",    "level/base_decals.txt",
                             "level/foreground.txt",  "level/foreground_map.txt", "sprites/enemies.txt",
                             "sprites/ship.txt",      "sound/effects.txt", "sound/music.txt"};
    const struct { const char* how; const char* says; } faults[] = {
        {"empty", "is empty"}, {"folder", "is a folder"}, {"missing", "no such file"}};
    for (const char* source : sources) {
        for (const auto& fault : faults) {
            // Each of the 27 builds (9 files by 3 faults) starts from a whole copy, so the fault
            // just made is the only one the tool can name.
            SetUp();
            const fs::path p = dir_ / "src" / source;
            // For "missing" this is all the damage needed; the other two faults put something else
            // in the file's place.
            fs::remove(p);
            // The temporary stream creates a file of zero bytes and closes it at once.
            if (std::string(fault.how) == "empty") std::ofstream{p};
            if (std::string(fault.how) == "folder") fs::create_directory(p);
            const Result r = build();
            EXPECT_EQ(r.code, 1) << source << " " << fault.how << ": " << r.err;
            EXPECT_EQ(lines(r.err), 1u) << r.err;
            EXPECT_NE(r.err.find(p.string() + ": " + fault.says), std::string::npos) << r.err;
        }
    }
}

TEST_F(AssetsTool, AMistakeInTheSoundIsNamedWithItsLine) {
    // Each case makes one edit to one sound source and lists words the error must contain.
    const struct {
        const char* file;
        const char* replace;  // text of the source to change, or "" to add `with` at the end
        const char* with;
        const char* says;
    } cases[] = {
        {"effects.txt", "effect dock", "effect dok", "is no sound the game raises"},
        {"effects.txt", "", "effect shot\n", "a second effect for \"shot\""},
        {"effects.txt", "", "layer wave=sine\n", "wave \"sine\" is none of pulse, triangle, saw, noise"},
        {"effects.txt", "volume=80", "volume=300", "volume \"300\" is outside 0..255"},
        {"effects.txt", "effect dock priority=80 voices=1", "# no dock", "no effect for the sound dock"},
        {"music.txt", "", "pattern odd lead\nC4 H9\nend\n", "note \"H9\" is not a whole number"},
        {"music.txt", "lead=a1 harmony=arpmin bass=bass1 drums=beat1\n", "lead=a1 harmony=arpmin bass=bass1 drums=beat9\n",
         "no pattern \"beat9\""},
        {"music.txt", "", "section quiet\nbass=bass1\nend\n", "a second section quiet"},
        {"music.txt", "", "pattern open lead\nC4\n", "the last pattern or section has no end"},
    };
    for (const auto& c : cases) {
        SetUp();
        const fs::path p = dir_ / "src/sound" / c.file;
        std::ifstream in(p);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (*c.replace) {
            // Only the first occurrence is changed. If the source no longer holds the text, the
            // test stops here, since the build would otherwise run on an unbroken file.
            const std::size_t at = text.find(c.replace);
            ASSERT_NE(at, std::string::npos) << c.replace;
            text.replace(at, std::string(c.replace).size(), c.with);
        } else {
            text += c.with;
        }
        // The stream is a temporary, so the text is flushed and closed at the end of this
        // statement, before the tool reads it.
        std::ofstream(p, std::ios::trunc) << text;
        const Result r = build();
        EXPECT_EQ(r.code, 1) << c.says << ": " << r.err;
        EXPECT_EQ(lines(r.err), 1u) << r.err;
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the tool's name and the file's path.
        EXPECT_EQ(r.err.rfind("kestrel-assets: " + p.string(), 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// The map is left as it was and still refers to tiles, so the build must fail on the map's
// reference and not on the tile file having no tiles.
TEST_F(AssetsTool, AForegroundWithoutTilesIsOnlyEmptyCells) {
    std::ofstream(dir_ / "src/level/foreground.txt") << "# no tiles at all\n";
    const Result r = build();
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("names no tile of foreground.txt"), std::string::npos) << r.err;
}

TEST_F(AssetsTool, AnOddByteInTheArtIsQuotedEscaped) {
    // The added image holds the escape sequence that clears a terminal. Its first dot is in the
    // legend, so the escape byte is the first one the tool has to refuse.
    std::ofstream(dir_ / "src/sprites/ship.txt", std::ios::app) << "legend\n. = 0\nend\nimage 1\n.\x1b[2J.\nend\n";
    const Result r = build();
    EXPECT_EQ(r.code, 1) << r.err;
    // The message must spell the byte as four printable characters, backslash, x, 1 and b; the
    // check below makes sure the raw byte is nowhere in it.
    EXPECT_NE(r.err.find("ship.txt: image 1 uses \"\\x1b\", not in the legend"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

TEST_F(AssetsTool, AnOutputThatCannotBeWrittenIsNamed) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // The link needs its folder to exist before the build.
    fs::create_directories(dir_ / "out");
    fs::create_symlink("/dev/full", dir_ / "out" / "kv.pal");  // a full disk for this one file
    const Result r = build();
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("kv.pal: cannot be written"), std::string::npos) << r.err;
}

// Reads in binary so that no byte is altered; a file that can't be opened gives an empty string,
// not an error.
std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(AssetsTool, TheSoundSheetHoldsEveryEffectAndTheMusicsFirstLoop) {
    // The sheet is made from the built sound data in the output folder, so a full build has to
    // come first.
    ASSERT_EQ(build().code, 0);
    const fs::path out = dir_ / "out", sheet = dir_ / "sheet";
    const auto sound_sheet = [&] { return assets_tool("--out " + out.string() + " --sound-sheet " + sheet.string()); };
    const Result r = sound_sheet();
    ASSERT_EQ(r.code, 0) << r.err;
    // The mixer loads the same built files as the tool, so the expected music length below follows
    // the data instead of being fixed here.
    sound::Mixer mixer;
    mixer.load((out / sound::PATCHES_FILE).string(), (out / sound::SCORE_FILE).string());
    std::vector<std::string> names(SOUND_NAMES.begin(), SOUND_NAMES.end());
    names.push_back("music");
    for (const auto& name : names) {
        std::vector<std::int16_t> samples;
        std::string problem;
        ASSERT_TRUE(wav::parse(file_bytes(sheet / (name + ".wav")), samples, problem)) << name << ": " << problem;
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](std::int16_t v) { return v != 0; })) << name << " is silent";
        // A remainder would mean that the recording stops partway through a frame.
        EXPECT_EQ(samples.size() % sound::FRAME_VALUES, 0u) << name;
        // Music must last exactly one loop; an effect must stay under 480000 values, which is 5 s
        // of two channels at 48000 a second.
        if (name == "music")
            EXPECT_EQ(samples.size(), static_cast<std::size_t>(mixer.music_loop_frames()) * sound::FRAME_VALUES);
        else
            EXPECT_LT(samples.size(), std::size_t{5} * 48000 * 2) << name << " sounds for 5 s or more";
        // A PNG file starts with one non-text byte followed by these three letters, hence the
        // offset of 1.
        EXPECT_EQ(file_bytes(sheet / (name + ".png")).substr(1, 3), "PNG") << name;
    }

    // A file of the sheet that cannot be written (a full device here): one line naming it, and
    // nothing half-written left beside the sheet's files. Sound data that is missing: one line too.
    if (fs::exists("/dev/full")) {
        // The link can't be created while the file from the first run still has that name.
        fs::remove(sheet / "boom.wav");
        fs::create_symlink("/dev/full", sheet / "boom.wav");
        const Result blocked = sound_sheet();
        EXPECT_EQ(blocked.code, 1) << blocked.err;
        EXPECT_EQ(lines(blocked.err), 1u) << blocked.err;
        EXPECT_NE(blocked.err.find("boom.wav: cannot be written (No space left on device)"), std::string::npos)
            << blocked.err;
        // Any other extension, such as that of a temporary file, would be a leftover of the failed
        // write.
        for (const auto& entry : fs::directory_iterator(sheet)) {
            const std::string kind = entry.path().extension().string();
            EXPECT_TRUE(kind == ".wav" || kind == ".png") << entry.path();
        }
        // With the link gone, the next run can fail only for the missing sound data.
        fs::remove(sheet / "boom.wav");
    }
    fs::remove(out / sound::PATCHES_FILE);
    const Result missing = sound_sheet();
    EXPECT_EQ(missing.code, 1) << missing.err;
    EXPECT_EQ(lines(missing.err), 1u) << missing.err;
    EXPECT_NE(missing.err.find(sound::PATCHES_FILE), std::string::npos) << missing.err;
}

TEST(AssetsToolOptions, AWrongOptionIsOneLineAndExitTwo) {
    // In turn: an unknown option, an option without its value, a word that is no option, and an
    // option given twice. Exit code 2 sets these apart from the 1 for bad sources or output.
    for (const char* args : {"--no-such-option", "--src", "stray-word", "--src a --src b"}) {
        const Result r = assets_tool(args);
        EXPECT_EQ(r.code, 2) << args << ": " << r.err;
        EXPECT_EQ(lines(r.err), 1u) << args << ": " << r.err;
        EXPECT_EQ(r.err.rfind("kestrel-assets: ", 0), 0u) << r.err;
    }
    // The shell takes the redirection, which keeps the help text out of the test's own output.
    const Result help = assets_tool("--help >/dev/null");
    EXPECT_EQ(help.code, 0) << help.err;
}

} // namespace
