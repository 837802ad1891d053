// The desktop's text clipboard (X11 CLIPBOARD); in memory when headless.
#pragma once
#include <string>

namespace plat {

void clipboard_set(const std::string& text);
// Read text; LF-only line ends come back as CR LF.
std::string clipboard_get();
void clipboard_pump();  // serves requests of other programs (from pump())

}  // namespace plat
