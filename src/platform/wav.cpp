/*
 * Decodes RIFF/WAVE bytes into interleaved 16-bit PCM and converts PCM between sample rates with
 * the Speex resampler. wav_decode walks the chunk list, reads the format from the "fmt " chunk and
 * stops at the first "data" chunk, then checks the format and turns each sample into int16 through
 * sample_at. pcm_resample runs the whole input, then a run of silence, through one resampler and
 * trims or pads the result to the expected frame count.
 */
#include "platform/wav.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

// Little-endian reads; le32 joins two le16 halves, low half first.
uint32_t le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

enum Format : uint32_t { FormatPcm = 1, FormatFloat = 3, FormatExtensible = 0xFFFE };

// One sample at p as int16. For 8-bit data, 0 gives -32768 and 255 gives 32512. Float is clamped
// to [-1, 1] and scaled, so 0.5 gives 16384 after lrint.
int16_t sample_at(const unsigned char* p, int bits, bool is_float) {
    if (is_float) {
        uint32_t u = le32(p);
        float f;
        std::memcpy(&f, &u, sizeof f);
        // NaN is the only value that compares unequal to itself.
        if (!(f == f)) return 0;  // NaN
        double v = std::clamp(double(f), -1.0, 1.0) * 32767.0;
        return int16_t(std::lrint(v));
    }
    switch (bits) {
        case 8: return int16_t((int(p[0]) - 128) * 256);
        case 16: return int16_t(le16(p));
        case 24: return int16_t(le16(p + 1));  // top 16 of 24 bits
        default: return int16_t(le16(p + 2));  // 32: top 16 bits
    }
}

}  // namespace

bool wav_decode(std::string_view bytes, Pcm& out) {
    out = Pcm{};
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return false;

    uint32_t format = 0, channels = 0, rate = 0, bits = 0;
    bool have_fmt = false;
    const unsigned char* data = nullptr;
    size_t data_size = 0;
    size_t pos = 12;
    while (pos + 8 <= n) {
        const unsigned char* id = b + pos;
        const size_t size = le32(b + pos + 4);
        const size_t body = pos + 8;
        // A declared size that runs past the end of the buffer is cut to the bytes that are
        // actually there.
        const size_t avail = std::min(size, n - body);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (avail < 16) return false;
            format = le16(b + body);
            channels = le16(b + body + 2);
            rate = le32(b + body + 4);
            bits = le16(b + body + 14);
            if (format == FormatExtensible) {
                // cbSize, valid bits, channel mask, then the sub-format GUID.
                if (avail < 40) return false;
                // In the extensible layout, the first two bytes of the sub-format GUID, at body
                // offset 24, hold the real format code.
                format = le16(b + body + 24);
            }
            have_fmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            data = b + body;
            data_size = avail;  // a short file keeps what is there
            break;
        }
        // With size 5, the next chunk starts at body + 6.
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!have_fmt || !data) return false;

    const bool is_float = format == FormatFloat;
    if (is_float ? bits != 32 : format != FormatPcm || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    if (channels < 1 || channels > 2 || rate < 1 || rate > 1000000) return false;

    // For 24-bit stereo a frame is 6 bytes, so 100 data bytes give 16 frames and the 4 leftover
    // bytes are dropped.
    const size_t frame_bytes = size_t(bits / 8) * channels;
    const size_t frames = data_size / frame_bytes;
    if (frames == 0) return false;

    out.rate = int(rate);
    out.channels = int(channels);
    out.samples.resize(frames * channels);
    const size_t step = bits / 8;
    // Samples lie back to back, step bytes apart, in the file's channel order.
    for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = sample_at(data + i * step, int(bits), is_float);
    return true;
}

Pcm pcm_resample(const Pcm& in, int to_rate) {
    // Each of these cases returns a copy of the input.
    if (in.rate <= 0 || to_rate <= 0 || in.rate == to_rate || in.channels < 1 || in.frames() == 0) return in;
    int err = 0;
    SpeexResamplerState* st = speex_resampler_init(spx_uint32_t(in.channels), spx_uint32_t(in.rate),
                                                   spx_uint32_t(to_rate), 5, &err);
    if (!st || err != RESAMPLER_ERR_SUCCESS) {
        if (st) speex_resampler_destroy(st);
        return in;
    }
    // Drops the resampler's leading delay, so output frame 0 lines up with input frame 0.
    speex_resampler_skip_zeros(st);

    const size_t ch = size_t(in.channels);
    const size_t in_frames = in.frames();
    // Rounded to the nearest frame: 1000 frames from 44100 to 22050 give 22072050 / 44100, which
    // is 500.
    const size_t want = size_t((uint64_t(in_frames) * uint64_t(to_rate) + uint64_t(in.rate) / 2) / uint64_t(in.rate));
    Pcm out;
    out.rate = to_rate;
    out.channels = in.channels;
    // 64 spare frames of room beyond want.
    out.samples.assign((want + 64) * ch, 0);

    // The input, then enough silence to push the resampler's delay line out.
    const size_t latency = size_t(std::max(0, speex_resampler_get_input_latency(st)));
    // latency + 1 frames of silence, enough to flush the delay line.
    std::vector<int16_t> tail(latency * ch + ch, 0);
    size_t produced = 0;
    auto feed = [&](const int16_t* src, size_t frames) {
        while (frames > 0 && produced < want) {
            // At most 2^20 frames per call.
            spx_uint32_t in_len = spx_uint32_t(std::min<size_t>(frames, 1u << 20));
            spx_uint32_t out_len = spx_uint32_t(out.samples.size() / ch - produced);
            speex_resampler_process_interleaved_int(st, src, &in_len, out.samples.data() + produced * ch, &out_len);
            produced += out_len;
            src += size_t(in_len) * ch;
            frames -= in_len;
            // Stops when a call makes no progress, so the loop cannot spin forever.
            if (in_len == 0 && out_len == 0) break;
        }
    };
    feed(in.samples.data(), in_frames);
    feed(tail.data(), tail.size() / ch);
    speex_resampler_destroy(st);

    // Trims any overshoot, then pads with zeros up to want, so the output is always exactly want
    // frames.
    out.samples.resize(std::min(produced, want) * ch);
    if (produced < want) out.samples.resize(want * ch, 0);
    return out;
}

}  // namespace plat
