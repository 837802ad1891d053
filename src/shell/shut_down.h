// Every way out of the program: the shut-down, the fade-out and the one
// handler of fatal errors.
#pragma once
#include <string>
#include <vector>

inline constexpr const char* kErrorLogName = "Errorlog.txt";
// Error number given to a failure for lack of memory.
inline constexpr int kOutOfMemoryError = 7;

// The first line of the fatal-error box for an error number.
std::string fatal_error_message(int code);
// The three lines of Errorlog.txt, each ended by CR LF.
std::string error_log_text(const std::string& date, const std::string& time, int code,
                           int location);

// Shows the error, writes Errorlog.txt, waits for Enter and ends the program
// through the fade-out. A failure inside it is ignored.
void handle_fatal_error(int code, int location);

// Frees the background picture, saves the session options and ends through the fade-out.
void shut_down();

// Fades the window out (or closes the screen with black lines), empties the
// clipboard, closes the screen, starts the program again when an update asked
// for it and ends the process. When the new program cannot be started, the
// backup of the earlier one is put back as the program file and started with
// kEarlierVersionRestoredArgument; when that fails too, the process ends
// with status 1.
void fade_out();

// The last step of every exit; std::exit by default. Tests replace it to watch
// the program end without ending; when it returns, so do the routines above.
using EndProcessHook = void (*)(int exit_code);
extern EndProcessHook g_end_process;

// How the restart replaces the process (plat::exec_program by default; it
// returns only when that failed). Tests replace it.
using ExecProgramHook = void (*)(const std::string& path, const std::vector<std::string>& args);
extern ExecProgramHook g_exec_program;
