/*
 * Covers WAV decoding, resampling and the sound handle API. make_wav builds RIFF/WAVE files in
 * memory with a chosen format, an odd-sized chunk to skip and an optionally misdeclared data size,
 * and wav_decode must turn them into 16-bit samples or reject them. pcm_resample is checked for
 * frame counts and for keeping channels apart. The handle tests check that bad files and bad
 * handles do nothing, and that opening, playing, closing and reusing handles works on OpenAL's
 * silent device inside a separate process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/sound.h"
#include "platform/wav.h"

using namespace plat;

namespace {

// Little-endian: low byte first; put32 writes the low 16 bits, then the high 16.
void put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

struct WavFormat {
    uint32_t format = 1, channels = 1, rate = 8000, bits = 16;
    bool extensible = false;
};

// A RIFF/WAVE file around `data`; `declared` overrides the data chunk's size.
std::string make_wav(const WavFormat& w, const std::string& data, int64_t declared = -1) {
    std::string fmt;
    // The fmt body is tag, channels, rate, byte rate, block align and bits; for example 8000 Hz
    // mono 16-bit gives a byte rate of 8000*1*16/8 = 16000 and a block align of 2.
    put16(fmt, w.extensible ? 0xFFFE : w.format);
    put16(fmt, w.channels);
    put32(fmt, w.rate);
    put32(fmt, w.rate * w.channels * w.bits / 8);
    put16(fmt, w.channels * w.bits / 8);
    put16(fmt, w.bits);
    if (w.extensible) {
        // When extensible, the tag says so and the real format code goes in the extension after
        // its size, valid bits and channel mask, followed by the remaining fixed bytes.
        put16(fmt, 22);
        put16(fmt, w.bits);
        put32(fmt, w.channels == 2 ? 3 : 4);
        put16(fmt, w.format);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE";
    body += "fmt ";
    put32(body, uint32_t(fmt.size()));
    body += fmt;
    body += "LIST";  // a chunk to skip, odd-sized and padded
    put32(body, 3);
    body += std::string("abc\0", 4);
    body += "data";
    put32(body, uint32_t(declared >= 0 ? declared : int64_t(data.size())));
    body += data;
    std::string out = "RIFF";
    // The RIFF size counts everything after its own field, from "WAVE" to the end of the data.
    put32(out, uint32_t(body.size()));
    return out + body;
}

std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += char(b);
    return s;
}

}  // namespace

// Expected values as traced: 8-bit bytes 0, 128 and 255 map to (b-128)*256, giving -32768, 0 and
// 32512. For 24-bit, the top two bytes of each sample are kept, so AA 34 12 becomes 0x1234. The
// short case holds 6 bytes, which is 3 stereo samples, so only one whole frame of 2 samples is
// left. Cutting at 30 bytes ends inside the fmt chunk, which runs to byte 36.
TEST(WavDecode, FormatsAndDamage) {
    const std::string s16 = bytes({0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0xFE, 0xFF});  // -32768, 32767, 0x1234, -2
    struct Case {
        const char* name;
        std::string file;
        bool ok;
        int rate, channels;
        std::vector<int16_t> samples;
    } cases[] = {
        {"8-bit unsigned mono", make_wav({1, 1, 11025, 8}, bytes({0, 128, 255})), true, 11025, 1,
         {-32768, 0, 127 * 256}},
        {"16-bit stereo", make_wav({1, 2, 44100, 16}, s16), true, 44100, 2, {-32768, 32767, 0x1234, -2}},
        {"24-bit mono", make_wav({1, 1, 48000, 24}, bytes({0xAA, 0x34, 0x12, 0x00, 0x00, 0x80})), true, 48000, 1,
         {0x1234, -32768}},
        {"32-bit float, extensible", make_wav({3, 1, 8000, 32, true}, bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0})),
         true, 8000, 1, {32767, -32767}},  // 1.0 and -2.0 (clamped)
        {"data shorter than declared", make_wav({1, 2, 8000, 16}, s16.substr(0, 6), 4000), true, 8000, 2,
         {-32768, 32767}},  // the half frame at the end is dropped
        {"truncated header", make_wav({1, 1, 8000, 16}, s16).substr(0, 30), false, 0, 0, {}},
        {"not RIFF", "RIFX" + make_wav({1, 1, 8000, 16}, s16).substr(4), false, 0, 0, {}},
        {"not WAVE", make_wav({1, 1, 8000, 16}, s16).replace(8, 4, "AVI "), false, 0, 0, {}},
        {"compressed (ADPCM)", make_wav({2, 1, 8000, 4}, s16), false, 0, 0, {}},
        {"six channels", make_wav({1, 6, 8000, 16}, s16 + s16 + s16), false, 0, 0, {}},
        {"no sound at all", make_wav({1, 1, 8000, 16}, ""), false, 0, 0, {}},
        {"empty file", "", false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Pcm pcm;
        ASSERT_EQ(wav_decode(c.file, pcm), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(pcm.rate, c.rate) << c.name;
        EXPECT_EQ(pcm.channels, c.channels) << c.name;
        EXPECT_EQ(pcm.samples, c.samples) << c.name;
    }
}

// Output frames follow frames*to/from: 4800*44100/48000 = 4410, and 333*48000/8000 = 1998. Equal
// rates keep the count.
TEST(WavResample, FrameCountFollowsRateRatioAndChannelsStayApart) {
    struct Case { int from, to, channels; size_t frames, want; } cases[] = {
        {22050, 44100, 2, 1000, 2000},
        {48000, 44100, 1, 4800, 4410},
        {8000, 48000, 2, 333, 1998},
        {44100, 44100, 2, 500, 500},
    };
    for (const Case& c : cases) {
        Pcm in;
        in.rate = c.from;
        in.channels = c.channels;
        for (size_t i = 0; i < c.frames; ++i) {
            in.samples.push_back(10000);
            if (c.channels == 2) in.samples.push_back(-10000);
        }
        Pcm out = pcm_resample(in, c.to);
        EXPECT_EQ(out.rate, c.to);
        EXPECT_EQ(out.channels, c.channels);
        ASSERT_EQ(out.frames(), c.want) << c.from << " -> " << c.to;
        ASSERT_EQ(out.samples.size(), c.want * size_t(c.channels));
        // Away from the ends a steady level stays where it was, on its own channel.
        const size_t mid = c.want / 2 * size_t(c.channels);
        EXPECT_NEAR(out.samples[mid], 10000, 300);
        if (c.channels == 2) {
            EXPECT_NEAR(out.samples[mid + 1], -10000, 300);
        }
    }
}

TEST(Sound, MissingOrUndecodableFilesAndHandleZeroAreHarmless) {
    EXPECT_EQ(sound_open("/nonexistent-folder/sound1.wav"), 0);
    char dir[] = "/tmp/qv_sound_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string junk = std::string(dir) + "/junk.wav";
    std::ofstream(junk) << "this is not a sound";
    EXPECT_EQ(sound_open(junk), 0);
    std::remove(junk.c_str());
    rmdir(dir);

    // None of these handles was opened, so every call must do nothing, and none of them reports
    // playing.
    for (int h : {0, 7, -1}) {
        sound_volume(h, 0.5);
        sound_play(h);
        EXPECT_FALSE(sound_is_playing(h));
        sound_close(h);
    }
    sound_pump();
}

// With OpenAL's silent "null" device: a child process of its own, since the
// device is opened once per process.
TEST(Sound, LifecycleOnASilentDevice) {
    // EXPECT_EXIT runs run() in a child; the threadsafe style starts that child as a fresh run of
    // the test program rather than a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char dir[] = "/tmp/qv_sound_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/Chime.wav";
    // 22050/5*2 = 8820 bytes is 4410 16-bit mono samples, 0.2 s at 22050 Hz.
    std::ofstream(path, std::ios::binary) << make_wav({1, 1, 22050, 16}, std::string(22050 / 5 * 2, '\x10'));

    auto run = [&]() {
        setenv("ALSOFT_DRIVERS", "null", 1);
        // Each check exits with its own code, so the exit status names the step that failed.
        auto fail = [](int code) { std::_Exit(code); };
        int h = sound_open(dir + std::string("/CHIME.WAV"));  // found whatever its case
        if (h != 1) fail(10);
        if (sound_is_playing(h)) fail(11);
        sound_volume(h, 0.5);
        sound_play(h);
        if (!sound_is_playing(h)) fail(12);
        sound_close(h);                    // plays to its end first
        if (sound_is_playing(h)) fail(13); // closed: the handle is gone for the caller
        int h2 = sound_open(path);
        // Handles are numbered from 1 and a closed handle that is still sounding keeps its number,
        // so the next open gets 2.
        if (h2 != 2) fail(14);             // handle 1 is still sounding
        sound_play(h2);
        sound_play(h2);                    // from the start again
        if (!sound_is_playing(h2)) fail(15);
        // The 0.2 s sound ends; a busy machine may hold the mixer back, so
        // wait for it rather than bound how long it takes.
        for (int i = 0; i < 3000 && sound_is_playing(h2); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (sound_is_playing(h2)) fail(16);
        sound_pump();
        // Once the closed sound has finished, sound_pump releases it, and the lowest number, 1, is
        // handed out again.
        if (sound_open(path) != 1) fail(17);  // released, so its handle is free again
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
    std::remove(path.c_str());
    rmdir(dir);
}
