// Placeholders until the sound, file and process services land.
#include "platform/files.h"
#include "platform/sound.h"

namespace plat {
int sound_open(const std::string&) { return 0; }
void sound_volume(int, double) {}
void sound_play(int) {}
bool sound_is_playing(int) { return false; }
void sound_close(int) {}
void sound_pump() {}
void beep() {}
void reap_children() {}
}  // namespace plat
