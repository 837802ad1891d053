/*
 * Draws the title screen's update status line and the revision history panel. update_check_age
 * compares the saved date of the last update check with today's date, using only the month and
 * year parts of the texts, and decides whether the line is highlighted and whether a check is
 * overdue. draw_update_status_on prints the line, reads the failure count from g_update, and
 * stores the parsed months, years and the overdue flag in g_update_status. show_revision_history
 * blocks until a key is pressed.
 */
#include "update/update_status.h"

#include <string_view>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/net.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "update/update_state.h"

UpdateStatusState g_update_status;

// Printed one entry per text row, so the 36 entries fill rows 23 to 58, just above the prompt at
// row 60.
const std::array<const char*, 36> kRevisionHistory = {
    "v32.5  Added dynamic minimum pulse width calculation for injection stability check of primary injector pulse width.",
    "v32.4  Adapted for our new TK-772VN datalogger. Further improved idling for lightweight flywheel setups and minor adjustment to AI engine.",
    "v30.7  Added compatibility test for boost sensors, checks inj duty warning threshold & detects excessive injector duty during autotuning.",
    "v30.4  Added detection of PFC overvoltage, faulty UEGO Aux port, improved noise detection for WBO2.",
    "v29.1  Added support for old AP Engineering PFC used on FC3S RX7s. Also, aborts Tweaking scan if PIM or RPM map scaling table is corrupted.",
    "v28.0  Option to autoload own target map. Added customization for idling zone, can now be tuned for best torque or best emissions.",
    "v27.7  Streamlined autotune process. Added fuel map certification. Cleans cold cells from log. Map & log files now loaded in pairs.",
    "v26.1  Added radiator size and intercooler type options in car setup menu & enhanced autotune AI for smoother fuel map results.",
    "v25.4  Added support for FD-SPK-61RW ignitor, improved oil metering parameters and tweaked dwell vs batv table.",
    "v22.9  Added Save As function. You can now copy [>] your tuned files giving it a customized filename and destination folder.",
    "v22.8  Added diagnostics dashboard warning for fuel temp sensor. Forces conservative AFRs with deleted sensor. Improved air density tweaks.",
    "v22.6  Added heat shields option in car setup, added rear rotor protection for high power setups. Can also be imposed from sessions options.",
    "v22.5  Restructured Car setup configuration / Session options menu, added symmetric LIM and lightweight flywheel options. Enhanced AI.",
    "v22.3  Added AFR map regen, will rebuild your Inj correction map with true AFRs. Auto-tune now displays recommended session duration.",
    "v21.0  Able to autotune super lean maps, warns of air pump AFR error, added idle zoning, checks AAS calibration, added automated max delta.",
    "v20.0  Added warnings dashboard screen in Autotune for various sensors, alternator faults, etc... and improved electronic dashpot response.",
    "v19.6  Added support for single or dual EGT port logging in autotune. Quorvane will now also correct timing map based on your EGT log data.",
    "v19.5  Unlocked aggressive tuning option for RON98 maps, added PFC version cloning & show AFR tune convergence rating during autotune.",
    "v19.3  Added artificial intelligence module (AI) to autotune function. Can now safely autotune even when starting from very lean maps.",
    "v19.2  Checks logfiles for deteriorating alternator condition which may result in fuel delivery problems as the alternator heats up.",
    "v19.1  Added filter to clean background mechanical noise from knock signal log data, and improved CAS fault detection routine.",
    "v18.6  Detects CAS sensor faults using datalog file, extended auto-tune range, recalc enabled when O2FB is off, added customised car picture.",
    "v18.3  Added data quality meter to Log viewer, and tests for noise on negative analogue signal of Wideband Aux.",
    "v18.2  Logfile reading & processing speed up x10, added manual override can insert user target AFR maps from clipboard (for advanced users).",
    "v18.1  New generation Autotune now has its own Logviewer, reads log files directly from file & no longer requires Autotune excel sheet.",
    "v17.8  Added Automated target AFR map generator, with performance/economy options in cruise, and conservative/moderate options in boost.",
    "v17.6  Added file import & save to transfer files to/from DATFILES subdirectory to other folders/ pen drives. New history log screen.",
    "v17.5  Added file color coding for auto-tuned files, and automatic sequential file numbering. Support for low res LCD screens.",
    "v17.4  Changed Program preferences to resetable session options & added status indicators.",
    "v17.3  Recalc fuel map now automatically disables O2 feedback when option is selected. Improved remote update for WinXP.",
    "v17.2  Included accurate calculations for fuel pump & fuel line requirements on settings pg4.",
    "v17.0  Enabled online remote software upgrade feature called by pressing [U] from main screen.",
    "v15.1  Improved auto-tune false lean discrimination and added max delta setting.",
    "v15.0  Added drop down AFR target map tables to autotune spreadsheet and OSD on map for AFR targets.",
    "v14.9  Added ghost maps & various protection zones for autotune.",
    "v13.9  New real time progress bar, safety & performance score bars. Improved engine cranking & heat soak conditions.",
};

namespace {

// Value of the first two and of the last four characters of a date text.
float month_of(const std::string& date) { return float(plat::text_number(date.substr(0, 2))); }
// The last four characters are taken as the year, so "mm-dd-yyyy" yields yyyy; a text shorter than
// four characters is read whole.
float year_of(const std::string& date) {
    return float(plat::text_number(date.size() >= 4 ? date.substr(date.size() - 4) : date));
}

}  // namespace

// Days never count, only whole months. A check in month 11 of one year and today in month 1 of the
// next gives 12 - 11 + 1 = 2 months, which is neither highlighted nor overdue.
UpdateCheckAge update_check_age(const std::string& last_check, const std::string& today) {
    const float current_month = month_of(today), current_year = year_of(today);
    const float check_month = month_of(last_check), check_year = year_of(last_check);
    UpdateCheckAge age;
    // Within the same year the result is plain subtraction, so a check month later than today's
    // month gives a negative count.
    if (check_year == current_year)
        age.elapsed_months = current_month - check_month;
    else if (current_year > check_year)
        age.elapsed_months = 12 - check_month + current_month;
    // With whole months, the line is highlighted from 3 months on and overdue from 4 months on.
    age.highlighted = age.elapsed_months > 2;
    // A check dated in a later year than today leaves elapsed_months at 0 but still counts as
    // overdue.
    age.overdue = age.elapsed_months > 3 || check_year > current_year;
    return age;
}

// Uses the platform's current date text as today.
void draw_update_status() { draw_update_status_on(plat::date_text()); }

void draw_update_status_on(const std::string& today) {
    const UiState& s = g_ui;
    UpdateStatusState& st = g_update_status;
    const UpdateState& u = g_update;
    // Prints "[U" with the U in the highlight colour and the bracket dim, in the 12-pixel font
    // with background fill on.
    plat::font_select(12);
    plat::print_fill(true);
    plat::color(s.colour_text_dim, s.colour_panel);
    plat::locate(58, 107);
    plat::print("[");
    plat::color(s.colour_highlight, s.colour_panel);
    plat::print("U");
    plat::color(s.colour_text_dim, s.colour_panel);
    // From three failed runs on, the server-down text replaces the date. The month, year and
    // overdue fields are then not touched and keep whatever the last normal draw left in them.
    if (u.update_failure_count < 3) {
        plat::print("] Check for updates ");
        // The parsed parts are kept in g_update_status for other readers. The age itself is worked
        // out again from the two texts by update_check_age.
        st.current_month = month_of(today);
        st.current_year = year_of(today);
        st.update_check_month = month_of(st.last_update_check);
        st.update_check_year = year_of(st.last_update_check);
        const UpdateCheckAge age = update_check_age(st.last_update_check, today);
        // Only the "(Last checked:...)" part that follows takes the white-on-red colours; the "]
        // Check for updates " text was already printed dim.
        if (age.highlighted) plat::color(s.colour_white, s.colour_red);
        // Without a base link an automatic check could only fail.
        st.update_check_overdue = age.overdue && !plat::update_base_url().empty();
        plat::print("(Last checked:" + st.last_update_check + ")");
    } else {
        // The trailing spaces are printed with fill on, so they paint over what was at those
        // columns before.
        plat::print("] Server down... please try later            ");
    }
    // Ends with dim text on the screen background and fill off, the state later prints start from.
    plat::color(s.colour_text_dim, s.colour_background);
    plat::print_fill(false);
}

void show_revision_history() {
    const UiState& s = g_ui;
    // The wipe-in effect runs before the lighter panel, with its dark title and footer bands and
    // double highlight border, is drawn over the same area.
    wipe_in_panel(0.05);

    plat::box(100, 160, 1100, 630, s.colour_panel_light, true);
    plat::box(102, 162, 1098, 205, s.colour_charcoal, true);
    plat::box(100, 586, 1100, 630, s.colour_charcoal, true);
    plat::box(100, 160, 1100, 630, s.colour_highlight);
    plat::box(102, 162, 1098, 628, s.colour_highlight);

    plat::font_select(22);
    plat::color(s.colour_yellow, s.colour_charcoal);
    plat::locate(9, 37);
    plat::print("Revision history Log");

    plat::font_select(10);
    plat::color(s.colour_silver);
    // Entry i goes on row 23 + i at column 25, in the 10-pixel font.
    for (size_t i = 0; i < kRevisionHistory.size(); ++i) {
        plat::locate(23 + double(i), 25);
        plat::print(kRevisionHistory[i]);
    }
    plat::color(s.colour_yellow);
    plat::locate(60, 60);
    plat::print("                             Press any key to continue");
    // Centred in the panel (x 100 to 1100) as the line above it is.
    const double middle = 1 + 600.0 / plat::cell_w();
    plat::locate(62, middle - double(std::string_view(kUserManualNote).size()) / 2);
    plat::print(kUserManualNote);

    plat::present();
    plat::font_select(14);
    // Keys pressed earlier are cleared first, so only a key pressed after the panel is shown ends
    // the wait. inkey then reads that key so it is not left for the next screen.
    plat::clear_keys();
    plat::wait_key();
    plat::inkey();
}
