// WAV decoding and resampling for the sound service: pure functions, usable
// (and tested) without an audio device.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace plat {

// Interleaved 16-bit PCM.
struct Pcm {
    std::vector<int16_t> samples;
    int rate = 0;
    int channels = 0;  // 1 or 2
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// RIFF/WAVE with PCM 8 (unsigned), 16, 24 or 32 bits, or 32-bit float, mono or
// stereo (plain or extensible format tag). A data chunk shorter than declared
// is taken as far as it goes. False for anything else, or when no whole frame
// of sound is there.
bool wav_decode(std::string_view bytes, Pcm& out);

// The sound converted to `to_rate` (frame count scaled by to_rate / rate).
// Returns `in` unchanged when the rates already match or either is not positive.
Pcm pcm_resample(const Pcm& in, int to_rate);

}  // namespace plat
