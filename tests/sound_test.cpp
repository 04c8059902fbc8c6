// The sound library on the game's own data: voices and their stealing, the limiter, the mutes,
// the music's loop and moods, how distinct the effects are, the levels of a busy run, and the
// readers of the two data files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sound/data.h"
#include "sound/sound.h"
#include "sound/synth.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;

std::string data_file(const char* name) { return (testrun::data_dir() / name).string(); }

struct Loaded : sound::Mixer {
    Loaded() { load(data_file(sound::PATCHES_FILE), data_file(sound::SCORE_FILE)); }
};

using Samples = std::vector<std::int16_t>;

// `frames` frames mixed, the events of frame f (from 0) made by `events(f, list)`.
Samples mix(sound::Mixer& m, long frames, const std::function<void(long, SOUND_EVENTS&)>& events = {},
            std::function<bool(long)> m_held = {}, std::function<bool(long)> n_held = {}) {
    Samples out(static_cast<std::size_t>(frames) * sound::FRAME_VALUES);
    SOUND_EVENTS list;
    for (long f = 0; f < frames; ++f) {
        list.CLEAR();
        if (events) events(f, list);
        m.mix_frame(list, m_held && m_held(f), n_held && n_held(f), &out[static_cast<std::size_t>(f) * sound::FRAME_VALUES]);
    }
    return out;
}

double rms_dbfs(const Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    const double rms = std::sqrt(sum / double(std::max<std::size_t>(to - from, 1)));
    return rms > 0 ? 20 * std::log10(rms / 32768.0) : -200.0;
}

// The longest run of values at full scale (either sign).
int full_scale_run(const Samples& s) {
    int run = 0, most = 0;
    for (std::int16_t v : s) {
        run = (v >= 32767 || v <= -32767) ? run + 1 : 0;
        most = std::max(most, run);
    }
    return most;
}

// The largest step between neighbouring samples of one side, over sample frames [from, to).
int largest_step(const Samples& s, std::size_t from, std::size_t to) {
    int most = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
        for (int side = 0; side < 2; ++side)
            most = std::max(most, std::abs(s[2 * i + side] - s[2 * (i - 1) + side]));
    return most;
}

// The noise works out a tick's register bits in blocks; a plain register clocked one bit at a
// time, at the same clock, must hear the same bits: at a low hiss, a bright one, and near the
// very top of the scale, where a tick's clocks nearly fill the word of bits, in both registers.
TEST(Voice, NoiseHearsTheRegisterClockedBitByBit) {
    for (const int pitch16 : {36 * 16, 84 * 16, 119 * 16, 131 * 16 + 15})
        for (const std::uint8_t duty : {std::uint8_t{0}, std::uint8_t{200}}) {
            sound::Patch patch;
            patch.wave = sound::WAVE_NOISE;
            patch.duty = duty;
            patch.attack = 0, patch.decay = 0, patch.sustain = 255, patch.volume = 255;
            sound::Voice voice;
            voice.start(patch, pitch16, 128, 0);
            const unsigned tap = duty >= 128 ? 6u : 1u;
            const std::uint64_t step = sound::phase_step(pitch16);
            std::uint16_t lfsr = 1;
            std::uint32_t phase = 0;
            for (int tick = 0; tick < 200; ++tick) {
                std::array<std::int32_t, sound::TICK_SAMPLES> left{}, right{};
                voice.render(left.data(), right.data(), 1);
                for (int i = 0; i < sound::TICK_SAMPLES; ++i) {
                    const std::uint64_t run = phase + (step << 2);
                    for (std::uint64_t k = run >> 32; k > 0; --k)
                        lfsr = static_cast<std::uint16_t>((lfsr >> 1) | (((lfsr ^ (lfsr >> tap)) & 1u) << 14));
                    phase = static_cast<std::uint32_t>(run);
                    // Past the first ticks' ramp the level is steady and the bit is the sign.
                    if (tick < 2) continue;
                    ASSERT_EQ(left[static_cast<std::size_t>(i)] > 0, (lfsr & 1u) != 0)
                        << "pitch " << pitch16 << " duty " << int{duty} << " tick " << tick << " sample " << i;
                }
            }
        }
}

TEST(Mixer, AFloodOfOneSoundRetriggersItsVoiceWhileOthersTakeTheirOwn) {
    Loaded m;
    m.set_muted(true, false);
    // Three guns firing every third frame, each shot an event: one voice, not dozens.
    mix(m, 90, [](long f, SOUND_EVENTS& e) {
        if (f % 3 == 0)
            for (float x : {40.0f, 80.0f, 120.0f}) e.RAISE(SOUND_SHOT, x);
    });
    EXPECT_EQ(m.voices_sounding(), 1);
    // A second sound beside it takes voices of its own (the wreck has three layers).
    mix(m, 1, [](long, SOUND_EVENTS& e) {
        e.RAISE(SOUND_SHOT, 10.0f);
        e.RAISE(SOUND_WRECK, 200.0f);
    });
    EXPECT_EQ(m.voices_sounding(), 4);
}

TEST(Mixer, TheLimiterHoldsAFullPoolBelowFullScale) {
    Loaded m;
    // Every sound several times a frame, across the screen, with the music: a full pool.
    const Samples s = mix(m, 240, [](long f, SOUND_EVENTS& e) {
        for (int k = 0; k < SOUND_KIND_COUNT; ++k)
            for (int n = 0; n < 4; ++n) e.RAISE(static_cast<SOUND_KIND>(k), static_cast<float>((f * 37 + n * 80) % 320));
    });
    EXPECT_EQ(m.voices_sounding(), sound::EFFECT_VOICES);
    EXPECT_LT(*std::max_element(s.begin(), s.end()), 32767);
    EXPECT_GT(*std::min_element(s.begin(), s.end()), -32767);
    EXPECT_GT(rms_dbfs(s), -20.0) << "the limiter must not choke the sound either";
}

// How the mixer works its samples out is free, the samples are not: up to 40 sounds a frame, of
// every kind and across the screen and past its edges, keep the pool full, stealing and
// retriggering, through a battle and each bus muted, both and neither, and give the samples
// the first mixer gave (their CRC, recorded from it). A change of the sound data changes them
// too: record the new CRC then, as the reference replays are.
TEST(Mixer, AFullPoolGivesTheSamplesRecordedForIt) {
    Loaded m;
    const Samples s = mix(
        m, 1200,
        [](long f, SOUND_EVENTS& e) {
            for (long n = (f * 7919) % 41; n > 0; --n) {
                const long r = (f * 104729 + n * 7727) % 100003;
                e.RAISE(static_cast<SOUND_KIND>(r % SOUND_KIND_COUNT), static_cast<float>(r % 360 - 20));
            }
            e.BATTLE = (f / 300) % 2;
        },
        [](long f) { return f == 500 || f == 900; }, [](long f) { return f == 700 || f == 800 || f == 1000; });
    std::string bytes;
    for (const std::int16_t v : s) bytes += {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    EXPECT_EQ(::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())), 3710593835u);
}

TEST(Mixer, MuteKeysToggleOnTheFrameTheyGoDownAndMutedIsSilence) {
    Loaded m;
    auto events = [](long f, SOUND_EVENTS& e) {
        if (f % 5 == 0) e.RAISE(SOUND_BOOM, 160.0f);
    };
    // M and N held down together from frame 3 to 9: one toggle each, silence from frame 3 on.
    auto held = [](long f) { return f >= 3 && f < 10; };
    const Samples s = mix(m, 40, events, held, held);
    EXPECT_GT(rms_dbfs(s, 0, 3 * sound::FRAME_VALUES), -60.0);
    EXPECT_TRUE(std::all_of(s.begin() + 3 * sound::FRAME_VALUES, s.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_TRUE(m.music_muted() && m.effects_muted());
    // N again: the effects come back, the music stays muted.
    const Samples back = mix(m, 20, events, {}, [](long f) { return f == 0; });
    EXPECT_FALSE(m.effects_muted());
    EXPECT_TRUE(m.music_muted());
    EXPECT_GT(rms_dbfs(back), -40.0);
}

TEST(Music, PlaysNinetySecondsBeforeItLoopsAndJoinsWithoutAJump) {
    Loaded m;
    m.set_muted(false, true);
    const long loop = m.music_loop_frames();
    ASSERT_GE(loop, 90L * 60) << "the level's music repeats after " << loop / 60.0 << " s";
    const Samples s = mix(m, loop + 60);
    EXPECT_GT(rms_dbfs(s), -30.0) << "the music alone is not silent";
    const std::size_t join = static_cast<std::size_t>(loop) * sound::FRAME_SAMPLES;
    EXPECT_LE(largest_step(s, join - 8, join + 8), largest_step(s, 0, join))
        << "the loop point jumps further than any step within the loop";
}

TEST(Music, ChangesMoodForABattleAndClosesAtTheDock) {
    Loaded a, b;
    a.set_muted(false, true);
    b.set_muted(false, true);
    const long frames = 60 * 20;
    const Samples level = mix(a, frames);
    const Samples battle = mix(b, frames, [](long f, SOUND_EVENTS& e) { e.BATTLE = f >= 120 ? 1 : 0; });
    // The same until the battle begins, then another tune (within a step of 16 rows).
    const std::size_t begins = 120 * sound::FRAME_VALUES;
    EXPECT_TRUE(std::equal(level.begin(), level.begin() + begins, battle.begin()));
    EXPECT_FALSE(std::equal(level.begin() + 600 * sound::FRAME_VALUES, level.end(), battle.begin() + 600 * sound::FRAME_VALUES));

    // The dock's phrase, then the quiet loop: well below the level's music.
    const Samples docked = mix(a, 60 * 30, [](long f, SOUND_EVENTS& e) {
        if (f == 0) e.RAISE(SOUND_DOCK, 160.0f);
    });
    const double quiet = rms_dbfs(docked, 20 * 60 * sound::FRAME_VALUES);
    EXPECT_LT(quiet, rms_dbfs(level, 10 * 60 * sound::FRAME_VALUES) - 6.0);
    EXPECT_GT(quiet, -60.0) << "the quiet loop still plays";
}

// ---- every effect distinct ----------------------------------------------------------------------

// What an effect sounds like, heard alone for 2 s: its loudness course (20 ms steps, scaled
// to its peak) and its spectrum in half-octave bands (scaled to the whole).
struct Print {
    std::vector<double> envelope;
    std::vector<double> bands;
};

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> z = 1;
            for (std::size_t k = 0; k < len / 2; ++k, z *= w) {
                const auto u = a[i + k], v = a[i + k + len / 2] * z;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// `patches`: another effects file to hear it from (default: the game's).
Print print_of(SOUND_KIND kind, const std::string& patches = data_file(sound::PATCHES_FILE)) {
    sound::Mixer m;
    m.load(patches, data_file(sound::SCORE_FILE));
    m.set_muted(true, false);
    const Samples s = mix(m, 120, [kind](long f, SOUND_EVENTS& e) {
        if (f == 0) e.RAISE(kind, 160.0f);
    });
    Print p;
    const std::size_t step = 960;  // 20 ms of sample frames
    for (std::size_t at = 0; at + step <= s.size() / 2; at += step) {
        double sum = 0;
        for (std::size_t i = at; i < at + step; ++i) sum += double(s[2 * i]) * s[2 * i];
        p.envelope.push_back(std::sqrt(sum / step));
    }
    const double peak = *std::max_element(p.envelope.begin(), p.envelope.end());
    for (double& v : p.envelope) v = peak > 0 ? v / peak : 0;

    constexpr std::size_t N = 4096;
    std::vector<double> power(N / 2, 0.0);
    for (std::size_t at = 0; at + N <= s.size() / 2; at += N) {
        std::vector<std::complex<double>> a(N);
        for (std::size_t i = 0; i < N; ++i) a[i] = double(s[2 * (at + i)]) * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / N));
        fft(a);
        for (std::size_t k = 0; k < N / 2; ++k) power[k] += std::norm(a[k]);
    }
    // Half-octave bands from 47 Hz up: band b holds bins [2^(b/2) * 4, 2^((b+1)/2) * 4).
    double total = 0;
    for (int b = 0; b < 18; ++b) {
        const auto lo = static_cast<std::size_t>(4 * std::pow(2.0, b / 2.0));
        const auto hi = std::min(N / 2, static_cast<std::size_t>(4 * std::pow(2.0, (b + 1) / 2.0)));
        double sum = 0;
        for (std::size_t k = lo; k < hi; ++k) sum += power[k];
        p.bands.push_back(sum);
        total += sum;
    }
    for (double& v : p.bands) v = total > 0 ? v / total : 0;
    return p;
}

// The mean difference of the loudness courses over the steps where either is heard (above
// -26 dB of its peak): two short sounds are not alike for the long silence after both.
double envelope_distance(const Print& a, const Print& b) {
    double d = 0;
    int heard = 0;
    for (std::size_t i = 0; i < a.envelope.size(); ++i) {
        if (std::max(a.envelope[i], b.envelope[i]) < 0.05) continue;
        d += std::abs(a.envelope[i] - b.envelope[i]);
        ++heard;
    }
    return heard > 0 ? d / heard : 0.0;
}

// Spectra compared at their best alignment within one band (half an octave) either way, so
// that an effect moved by less than half an octave is no different.
double spectrum_distance(const Print& a, const Print& b) {
    double best = 1e9;
    for (int shift = -1; shift <= 1; ++shift) {
        double d = 0;
        for (int i = 0; i < int(a.bands.size()); ++i) {
            const int j = i + shift;
            d += std::abs(a.bands[std::size_t(i)] - (j >= 0 && j < int(b.bands.size()) ? b.bands[std::size_t(j)] : 0.0));
        }
        best = std::min(best, d);
    }
    return best;
}

bool alike(const Print& a, const Print& b) { return envelope_distance(a, b) <= 0.2 && spectrum_distance(a, b) <= 0.4; }

TEST(Effects, EveryEffectSoundsUnlikeEveryOther) {
    // The measure first: an effect moved by a third of an octave is the same effect to it.
    sound::Effects moved = sound::decode_effects(platform::read_file(data_file(sound::PATCHES_FILE)).value(),
                                                 "kv_sfx.dat", SOUND_KIND_COUNT);
    for (sound::Patch& layer : moved.effects[SOUND_BOOM].layers) layer.pitch = static_cast<std::int16_t>(layer.pitch + 4 * 16);
    const fs::path dir = testrun::temp_folder("moved_effects");
    std::ofstream(dir / "kv_sfx.dat", std::ios::binary) << sound::encode_effects(moved);
    EXPECT_TRUE(alike(print_of(SOUND_BOOM), print_of(SOUND_BOOM, (dir / "kv_sfx.dat").string())));
    fs::remove_all(dir);

    std::vector<Print> prints;
    for (int k = 0; k < SOUND_KIND_COUNT; ++k) prints.push_back(print_of(static_cast<SOUND_KIND>(k)));
    for (int a = 0; a < SOUND_KIND_COUNT; ++a) {
        EXPECT_GT(*std::max_element(prints[a].envelope.begin(), prints[a].envelope.end()), 0.0) << SOUND_NAMES[a];
        for (int b = a + 1; b < SOUND_KIND_COUNT; ++b) {
            EXPECT_FALSE(alike(prints[a], prints[b]))
                << SOUND_NAMES[a] << " and " << SOUND_NAMES[b] << " sound alike: envelopes "
                << envelope_distance(prints[a], prints[b]) << " apart, spectra " << spectrum_distance(prints[a], prints[b]);
        }
    }
}

// ---- levels of a real run ----------------------------------------------------------------------

TEST(SoundLevels, ABusyRunIsHeardAndNeverClips) {
    const fs::path dir = testrun::temp_folder("soundlevels");
    const fs::path wav = dir / "run.wav";
    const auto r = testrun::headless("--data " + testrun::data_dir().string() + " --seed 9 --random-keys 4 --frames 5000 --wav " +
                                     wav.string() + " --state " + (dir / "s.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string bytes = testrun::read_file(wav);
    ASSERT_EQ(bytes.size(), 44u + 5000u * sound::FRAME_VALUES * 2);
    // The state lines' running CRC is the WAV's samples', frame for frame.
    const auto states = testrun::read_states(dir / "s.jsonl");
    for (std::size_t frame : {1u, 2500u, 5000u}) {
        const auto* samples = reinterpret_cast<const Bytef*>(bytes.data() + 44);
        const uLong crc = ::crc32(0L, samples, static_cast<uInt>(frame * sound::FRAME_VALUES * 2));
        EXPECT_EQ(states[frame - 1]["audio_crc"].get<std::uint32_t>(), crc) << "frame " << frame;
    }
    Samples s((bytes.size() - 44) / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[44 + 2 * i]) |
                                         (static_cast<unsigned char>(bytes[45 + 2 * i]) << 8));
    const double level = rms_dbfs(s);
    EXPECT_GT(level, -40.0);
    EXPECT_LT(level, -6.0);
    EXPECT_LT(full_scale_run(s), 3);
    fs::remove_all(dir);
}

// ---- the data files -----------------------------------------------------------------------------

TEST(SoundData, ABadFileIsNamedInOneLineWithWhatIsWrong) {
    const std::string fx = platform::read_file(data_file(sound::PATCHES_FILE)).value();
    const std::string score = platform::read_file(data_file(sound::SCORE_FILE)).value();
    auto with = [](std::string s, std::size_t at, char c) { return s[at] = c, s; };
    struct Case {
        const char* what;
        bool effects;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", true, "", "is not a sound effects file"},
        {"another kind", true, score, "is not a sound effects file"},
        {"another version", false, with(score, 4, 9), "of another version"},
        {"cut short", true, fx.substr(0, fx.size() / 2), "ends too soon"},
        {"cut short", false, score.substr(0, score.size() - 3), "ends too soon"},
        {"bytes after the end", false, score + "x", "has bytes after its end"},
        {"an effect too few", true, with(fx, 5, static_cast<char>(SOUND_KIND_COUNT - 1)), "effects where the game has"},
        {"no such wave", true, with(fx, 10, 7), "wave 7 is above 3"},
        {"a row of 0 frames", false, with(score, 5, 0), "a row of 0 frames"},
        {"nine channels", false, with(score, 6, 9), "9 channels"},
    };
    for (const Case& c : cases) {
        try {
            if (c.effects) sound::decode_effects(c.bytes, "kv_sfx.dat", SOUND_KIND_COUNT);
            else sound::decode_score(c.bytes, "kv_music.dat");
            ADD_FAILURE() << c.what << ": read without complaint";
        } catch (const platform::DataError& e) {
            const std::string line = e.what();
            EXPECT_EQ(line.rfind(c.effects ? "kv_sfx.dat: " : "kv_music.dat: ", 0), 0u) << line;
            EXPECT_NE(line.find(c.says), std::string::npos) << c.what << ": " << line;
            EXPECT_NE(line.find("kestrel-assets"), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
    }
    // A file that is not there at all, as the mixer loads it.
    sound::Mixer m;
    EXPECT_THROW(m.load(data_file("no_such.dat"), data_file(sound::SCORE_FILE)), platform::DataError);
    std::array<std::int16_t, sound::FRAME_VALUES> out{};
    out.fill(1);
    m.mix_frame(SOUND_EVENTS{}, false, false, out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 0; })) << "unloaded: silence";
}

} // namespace
