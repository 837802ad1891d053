// The tweak log "Logfile.txt".
#pragma once
#include <string>

// Tweak log: the bytes of one log write (header when `with_header`), and the
// write into "Logfile.txt" (new file the first time for the loaded file,
// appended after that).
std::string tweak_log_text(bool with_header, const std::string& date, const std::string& time);
void write_tweak_log();
inline constexpr const char* kTweakLogName = "Logfile.txt";
