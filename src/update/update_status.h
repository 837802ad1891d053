// The update status line of the title screen and the revision history screen.
#pragma once
#include <array>
#include <string>

// The status line's values: the date of the last update check ("mm-dd-yyyy" or
// "Never", saved with the session options), the months and years it compares,
// and the flag that makes the selector start a check by itself.
struct UpdateStatusState {
    std::string last_update_check = "Never";
    float update_check_month = 0, update_check_day = 0, update_check_year = 0;
    float current_month = 0, current_year = 0;
    bool update_check_overdue = false;
};
extern UpdateStatusState g_update_status;

// Where the user manual goes, printed under the revision history: the program
// ships without it, and V on the file selector opens it once it is in the
// program folder.
inline constexpr const char* kUserManualNote =
    "Place the Quorvane User Manual (quorvane_manual.pdf) in the program folder to view it with [V] on the file "
    "selector";

// The program's version notes, newest first.
extern const std::array<const char*, 36> kRevisionHistory;

// The months between the last check and today as the status line counts them
// (only months and years; the day is not used), whether the line is
// highlighted and whether a check is overdue. Dates are "mm-dd-yyyy"; "Never"
// and any text without numbers count as month 0 of year 0.
struct UpdateCheckAge {
    float elapsed_months = 0;
    bool highlighted = false;
    bool overdue = false;
};
UpdateCheckAge update_check_age(const std::string& last_check, const std::string& today);

// Draws the "[U] Check for updates (Last checked:...)" line at row 58, column
// 107 of the 12-pixel font (or the server-down text after three failed runs)
// for today's date and sets g_update_status.update_check_overdue (kept as it was
// after three failures; never set when there is no update base link). Leaves
// the keep-background print mode.
void draw_update_status();
void draw_update_status_on(const std::string& today);

// The revision history panel over the selector's area; waits for a key
// pressed after the panel is shown, then returns with the 14-pixel font.
void show_revision_history();
