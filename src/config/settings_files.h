// The two settings files in Resources: the user's own car setup (Myconfig.bin)
// and the session options (Options.bin). Both are plain text lines of numbers in
// 14-column print zones; both are written completely or not at all.
#pragma once
#include <string>
#include <string_view>

inline constexpr const char* kCarConfigPath = ".\\Resources\\Myconfig.bin";
inline constexpr const char* kSessionOptionsPath = ".\\Resources\\Options.bin";

// One field in a 14-column print zone: the text, then blanks up to the next zone
// boundary after it. `column` is the 1-based column the text starts at and
// comes back as the column after the padding; a carriage return in the text
// restarts the count at 1.
std::string zoned_field(std::string_view text, int& column);

// The file text of the sixteen saved car setup fields (one line).
std::string car_config_file_text();
// The file text of the session options record (one line with a lone CR after the date).
std::string session_options_file_text();

// Sixteen setup fields from a file's bytes, each rounded and passed through its
// range rule; fields beyond the end keep their values. Sets config_fields_read.
void read_car_config_text(std::string_view bytes);
// The session options from a file's bytes: fields beyond the end keep their
// values, and every field, read or not, passes its range rule.
void read_session_options_text(std::string_view bytes);

// Reads Myconfig.bin into the setup (when it exists), names the setup "My
// Config" and sets config_incomplete when fewer than sixteen fields were read.
void load_saved_car_config();
// Writes Myconfig.bin; a failed write reaches the fatal-error handler.
void save_car_config();
// Options.bin, when it exists, over the start-up defaults the state carries.
void load_session_options();
// Writes Options.bin; a failed write reaches the fatal-error handler.
void save_session_options();

// Month, day and year of last_update_check; "Never" when they are out of range.
void check_update_date();
