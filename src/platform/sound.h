// WAV sounds through OpenAL, resampled to the device rate. Without an audio
// device every open returns 0 and everything stays silent.
#pragma once
#include <string>

namespace plat {

int sound_open(const std::string& path);  // 0: missing, undecodable or no device
void sound_volume(int h, double v);
void sound_play(int h);                   // from the start
bool sound_is_playing(int h);
void sound_close(int h);                  // a playing sound plays to its end first
void sound_pump();                        // releases closed sounds that have ended
void beep();                              // the desktop's bell
// Release every sound and close the audio device, so that a program started in
// our place finds it free. Every handle is gone; a later sound_open opens the
// device again.
void sound_close_device();
bool sound_device_open();

}  // namespace plat
