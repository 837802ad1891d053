// The tweak log "Logfile.txt".
#pragma once
#include <string>

// Tweak log: the bytes of one log write (header when `with_header`), and the
// write into "Logfile.txt" (new file the first time for the loaded file,
// appended after that).
std::string tweak_log_text(bool with_header, const std::string& date, const std::string& time);
void write_tweak_log();

// The export's log block, built before the data file is written (it reads
// requests the writer clears) and written only once the data file is there,
// so that a failed export leaves the log as it was.
struct TweakLogBlock {
    bool due = false;    // a scan ran: there is something to log
    bool fresh = false;  // the first log of the loaded file: a new file with its header
    std::string text;
};
TweakLogBlock build_tweak_log_block();
void write_tweak_log_block(const TweakLogBlock& block);
inline constexpr const char* kTweakLogName = "Logfile.txt";
