#include "platform/sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <alsa/error.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/wav.h"
#include "platform/x11_shared.h"

// Xlib last: its macros (None, Status, Bool) would clash with names above.
#include <X11/Xlib.h>

namespace plat {

namespace {

struct Sound {
    ALuint source = 0, buffer = 0;
    bool used = false;
    bool closing = false;  // closed while playing: freed by sound_pump() once it ends
};

struct Audio {
    bool tried = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int rate = 0;
    std::vector<Sound> sounds;  // handle h is sounds[h - 1]
} g_audio;

void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// While OpenAL probes the sound system, the ALSA library (which OpenAL loads)
// keeps its complaints about missing cards to itself: no device is a normal
// case for the program, whose sounds then do not play. Its default handler,
// printing to standard error, is back once the device is open or not there.
struct QuietAlsaProbe {
    QuietAlsaProbe() { snd_lib_error_set_handler(drop_alsa_message); }
    ~QuietAlsaProbe() { snd_lib_error_set_handler(nullptr); }
    QuietAlsaProbe(const QuietAlsaProbe&) = delete;
    QuietAlsaProbe& operator=(const QuietAlsaProbe&) = delete;
};

bool audio_ready() {
    if (g_audio.tried) return g_audio.context != nullptr;
    g_audio.tried = true;
    setenv("ALSOFT_LOGLEVEL", "0", 0);  // no device is normal here (CI): keep quiet
    const QuietAlsaProbe quiet;
    g_audio.device = alcOpenDevice(nullptr);
    if (!g_audio.device) return false;
    g_audio.context = alcCreateContext(g_audio.device, nullptr);
    if (!g_audio.context || !alcMakeContextCurrent(g_audio.context)) {
        if (g_audio.context) alcDestroyContext(g_audio.context);
        alcCloseDevice(g_audio.device);
        g_audio.context = nullptr;
        g_audio.device = nullptr;
        return false;
    }
    ALCint rate = 0;
    alcGetIntegerv(g_audio.device, ALC_FREQUENCY, 1, &rate);
    g_audio.rate = rate > 0 ? rate : 0;
    return true;
}

// The live sound of a handle the caller still holds; nullptr for 0, unknown or closed.
Sound* live(int h) {
    if (h < 1 || size_t(h) > g_audio.sounds.size()) return nullptr;
    Sound& s = g_audio.sounds[size_t(h) - 1];
    return s.used && !s.closing ? &s : nullptr;
}

bool playing(const Sound& s) {
    ALint state = AL_STOPPED;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void release(Sound& s) {
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    alDeleteSources(1, &s.source);
    alDeleteBuffers(1, &s.buffer);
    s = Sound{};
}

// The largest sound file read: far above the program's own short sounds.
constexpr uint64_t kMaxSoundFileBytes = 8u << 20;

}  // namespace

int sound_open(const std::string& path) {
    if (!file_exists(path)) return 0;
    std::string bytes;
    Pcm pcm;
    if (!read_regular_file(resolve_case(path), kMaxSoundFileBytes, bytes) || !wav_decode(bytes, pcm)) return 0;
    bytes = std::string();
    if (!audio_ready()) return 0;
    if (g_audio.rate > 0 && pcm.rate != g_audio.rate) pcm = pcm_resample(pcm, g_audio.rate);
    if (pcm.samples.size() > size_t(INT_MAX) / sizeof(int16_t)) return 0;

    sound_pump();
    alGetError();
    Sound s;
    s.used = true;
    alGenBuffers(1, &s.buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(s.buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                 ALsizei(pcm.samples.size() * sizeof(int16_t)), pcm.rate);
    if (alGetError() == AL_NO_ERROR) alGenSources(1, &s.source);
    if (alGetError() == AL_NO_ERROR) alSourcei(s.source, AL_BUFFER, ALint(s.buffer));
    if (alGetError() != AL_NO_ERROR) {
        if (s.source) alDeleteSources(1, &s.source);
        alDeleteBuffers(1, &s.buffer);
        return 0;
    }

    for (size_t i = 0; i < g_audio.sounds.size(); ++i) {
        if (!g_audio.sounds[i].used) {
            g_audio.sounds[i] = s;
            return int(i) + 1;
        }
    }
    g_audio.sounds.push_back(s);
    return int(g_audio.sounds.size());
}

void sound_volume(int h, double v) {
    if (Sound* s = live(h)) alSourcef(s->source, AL_GAIN, v > 0 ? float(v) : 0.0f);
}

void sound_play(int h) {
    if (Sound* s = live(h)) {
        alSourceRewind(s->source);
        alSourcePlay(s->source);
    }
}

bool sound_is_playing(int h) {
    Sound* s = live(h);
    return s && playing(*s);
}

void sound_close(int h) {
    Sound* s = live(h);
    if (!s) return;
    if (playing(*s))
        s->closing = true;
    else
        release(*s);
}

void sound_pump() {
    for (Sound& s : g_audio.sounds)
        if (s.used && s.closing && !playing(s)) release(s);
}

void sound_close_device() {
    for (Sound& s : g_audio.sounds)
        if (s.used) release(s);
    if (g_audio.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g_audio.context);
    }
    if (g_audio.device) alcCloseDevice(g_audio.device);
    g_audio = Audio{};
}

bool sound_device_open() { return g_audio.device != nullptr; }

namespace detail {
bool sounds_closing() {
    for (const Sound& s : g_audio.sounds)
        if (s.used && s.closing) return true;
    return false;
}
}  // namespace detail

void beep() {
    static bool tried = false;
    static Display* display = nullptr;
    if (!tried) {
        tried = true;
        display = XOpenDisplay(nullptr);
    }
    if (!display) return;
    XBell(display, 0);
    XFlush(display);
}

}  // namespace plat
