#include "shell/data_file_selector.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "config/file_car_config.h"
#include "config/settings_files.h"
#include "datafile/datafile.h"
#include "datalog/datalog.h"
#include "mainloop/main_loop.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folder_change.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/data_folder.h"
#include "shell/directory_listing.h"
#include "shell/screen_choice.h"
#include "shell/shell_state.h"
#include "shell/shut_down.h"
#include "ui/error_locations.h"
#include "ui/file_chooser.h"
#include "ui/glyphs.h"
#include "ui/message_box.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "update/update.h"
#include "update/update_status.h"


MainLoopHook g_run_main_loop = run_main_loop;
ChooseFileHook g_choose_file_to_open = choose_file_to_open;

namespace {

using plat::Key;

constexpr const char* kCopiedNotice = "File copied to DATFILES folder";
constexpr const char* kCopyFailedNotice = "Import failed - nothing was copied to DATFILES folder";
constexpr const char* kReplaceQuestion = "File exists - replace it and its datalog? (Y/N)";
constexpr const char* kOrphanLogQuestion = " exists - replace it? (Y/N)";  // after the datalog's name
constexpr const char* kCaseTwinsNotice = "Several files differ from this name only in case - rename it first";
constexpr const char* kTooLargeNotice = "File too large for a data file - nothing was copied to DATFILES folder";
constexpr const char* kLogTooLargeNotice = "Datalog too large to be read - nothing was copied to DATFILES folder";
constexpr const char* kDeleteQuestion = "Are you sure you want to delete this file? (Y/N)";
constexpr const char* kDeleteFailedNotice = "This file could not be deleted";
constexpr const char* kDatalogDeleteFailedNotice = "The datalog of this file could not be deleted";
constexpr int kListSize = 2001;

std::string upper(std::string t) {
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return t;
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The next key: one typed ahead, else one pressed from now on.
Key next_key() {
    if (!plat::keys_pending()) plat::wait_key();
    return plat::inkey();
}

void store_entry(int index, const std::string& listed, const DatalogPairing& pairs) {
    ShellState& s = g_shell;
    if (index < 0 || index >= kListSize) return;
    const std::string base = listed.size() >= 4 ? listed.substr(0, listed.size() - 4) : "";
    s.data_file_listed_names[size_t(index)] = listed;
    s.data_file_names[size_t(index)] = base;
    s.data_file_has_log[size_t(index)] = !listed.empty() && !pairs.datalog_of(listed).empty();
}

// A document opened in its own application, then the window minimised; a
// document that is not there does nothing.
void open_document_if_there(const std::string& path) {
    const std::string native = plat::native_path(path);
    if (!plat::file_exists(native)) return;
    g_shell.own_window_handle = plat::window_handle();
    plat::open_document(plat::resolve_case(native));
    plat::screen_minimize();
}

// Asks the question in the red notice box; true only for Y.
bool ask(const std::string& question) {
    plat::font_select(14);
    g_ui.message_text = question;
    draw_notice_box(false);
    plat::present();
    play_alert_sound();
    return next_key().upper() == Key::ch('Y');
}

void show_failure_notice(const char* text) {
    g_ui.message_text = text;
    draw_notice_box(false);
    plat::present();
    play_alert_sound();
    plat::delay(1);
}

std::string without_ending(const std::string& name) { return name.size() >= 4 ? name.substr(0, name.size() - 4) : ""; }

// The datalog that pairs with the data file at `path` in its own folder, by
// the one rule, as a path; "" when it has none.
std::string source_datalog(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    std::vector<std::string> names;
    if (plat::regular_file_names(folder, names)) {
        const std::string log = DatalogPairing(names).datalog_of(name);
        return log.empty() ? "" : folder + log;
    }
    // A folder that cannot be listed: the exact spelling only.
    const std::string log = folder + without_ending(name) + ".txt";
    std::error_code ec;
    return name.size() >= 4 && std::filesystem::is_regular_file(log, ec) ? log : "";
}

// What an import does in the data folder: the data file copied under `dat_to`
// and, when one comes with it, the datalog under `log_to`. `replaced` is the
// data file of the folder it replaces ("" for none) and `old_log` the datalog
// it replaces or, without a datalog of its own, removes ("" for none).
struct ImportPlan {
    std::string dat_from, dat_to, log_from, log_to, replaced, old_log;
};

// Whether the file at `path` is larger than `max_bytes` (one that cannot be
// measured is left to the copy, which fails for it).
bool larger_than(const std::string& path, uint64_t max_bytes) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return !ec && size > max_bytes;
}

// The datalogs of the plan once the data file it replaces is known, by the
// one rule over the folder's names: only the replaced file's own datalog goes,
// and one that another data file also pairs with stays and keeps the imported
// one out.
void plan_datalogs(const std::vector<std::string>& names, ImportPlan& p) {
    if (!p.replaced.empty()) {
        const DatalogPairing pairs(names);
        p.old_log = pairs.datalog_of(p.replaced);
        if (!p.old_log.empty() && pairs.owners_of(p.old_log) > 1) {
            p.old_log.clear();
            p.log_from.clear();
        }
    }
    if (p.log_from.empty()) return;
    p.log_to = !p.old_log.empty() ? p.old_log : without_ending(p.dat_to) + ".txt";
    if (p.old_log.empty() && std::find(names.begin(), names.end(), p.log_to) != names.end()) p.old_log = p.log_to;
}

// Copies the data file and, when there is one, its datalog into the data
// folder as one change: the next start finishes or takes back a change that
// was cut short, so the folder holds the old pair or the new one.
bool copy_into_data_folder(const ImportPlan& p) {
    plat::FolderChange change(data_file_folder());
    if (!p.replaced.empty()) change.park(p.replaced);
    if (!p.old_log.empty()) change.park(p.old_log);
    if (!change.copy_in(p.dat_from, p.dat_to)) return false;
    if (!p.log_from.empty() && !change.copy_in(p.log_from, p.log_to)) return false;
    return change.make();
}

// The import key: true when a file was copied or the copy failed (the folder
// is then listed again); false when the chooser was cancelled, the name could
// not be matched, or the user kept the file the import would have replaced.
bool import_data_file() {
    plat::ErrorStep step(kLocImport);
    ShellState& s = g_shell;
    plat::set_autodisplay(true);
    // The chooser is drawn inside the program's own window, full screen or not.
    s.saved_fullscreen_mode = screen_is_full_screen();
    s.dialog_file_path = g_choose_file_to_open("DAT");
    plat::present();
    if (s.dialog_file_path.empty()) return false;

    const std::string& path = s.dialog_file_path;
    s.dialog_file_name = file_name_of(path);
    const std::string folder = data_file_folder();
    // The data file it replaces by the one rule: the same spelling, else the
    // only one that differs from it in case; several such and none of the
    // same spelling cannot be told apart.
    const plat::CaseMatches same = plat::case_matches(data_folder_names(folder), s.dialog_file_name);
    if (same.ambiguous()) {
        plat::font_select(14);
        show_failure_notice(kCaseTwinsNotice);
        return false;
    }
    ImportPlan plan;
    plan.dat_from = path;
    plan.log_from = source_datalog(path);
    // Files too large to be read are refused before anything is asked or copied.
    const bool log_too_large = !plan.log_from.empty() && larger_than(plan.log_from, kMaxLogFileBytes);
    if (larger_than(path, kMaxDataFileBytes) || log_too_large) {
        plat::font_select(14);
        show_failure_notice(log_too_large ? kLogTooLargeNotice : kTooLargeNotice);
        return false;
    }
    plan.replaced = same.match();
    plan.dat_to = plan.replaced.empty() ? s.dialog_file_name : plan.replaced;
    if (!plan.replaced.empty() && !ask(kReplaceQuestion)) return false;
    plan_datalogs(data_folder_names(folder), plan);
    // A datalog of the imported name that no data file pairs with is the
    // user's too: it is replaced only after a Y of its own.
    if (plan.replaced.empty() && !plan.old_log.empty() && !ask(plan.old_log + kOrphanLogQuestion)) return false;
    const bool copied = copy_into_data_folder(plan);

    plat::font_select(14);
    g_ui.message_text = copied ? kCopiedNotice : kCopyFailedNotice;
    draw_notice_box(copied);
    plat::present();
    play_alert_sound();
    plat::delay(1);
    return true;
}

void delete_selected_file() {
    ShellState& s = g_shell;
    if (!ask(kDeleteQuestion)) return;

    const size_t i = size_t(s.selector_index);
    const std::string folder = data_file_folder();
    // Its own datalog by the one rule, and not one that another data file
    // still pairs with (names that differ only in the case of the ending).
    const DatalogPairing pairs(data_folder_names(folder));
    std::string log = pairs.datalog_of(s.data_file_listed_names[i]);
    if (!log.empty() && pairs.owners_of(log) > 1) log.clear();
    // One change: the datalog parked first, the data file last, both removed
    // only once both are out of the way.
    plat::FolderChange change(folder);
    if (!log.empty()) change.park(log);
    change.park(s.data_file_listed_names[i]);
    if (!change.make()) {
        const bool log_failed = !log.empty() && change.failed_name() == log;
        show_failure_notice(log_failed ? kDatalogDeleteFailedNotice : kDeleteFailedNotice);
        return;
    }
    for (int k = s.selector_index; k <= s.data_file_count - 2; ++k) {
        s.data_file_names[size_t(k)] = s.data_file_names[size_t(k) + 1];
        s.data_file_listed_names[size_t(k)] = s.data_file_listed_names[size_t(k) + 1];
        s.data_file_has_log[size_t(k)] = s.data_file_has_log[size_t(k) + 1];
    }
    if (s.selector_index == s.data_file_count - 1) --s.selector_index;
    --s.data_file_count;
}

// The update key: the date stamped and saved, the status line redrawn, then
// the update run while fewer than three runs failed. False when the program's
// exit ran (a newer program was installed).
bool run_update_check() {
    const UpdateState& u = g_update;
    g_update_status.last_update_check = plat::date_text();
    save_session_options();
    draw_update_status();
    plat::present();
    if (u.update_failure_count < 3) {
        plat::font_select(22);
        check_for_updates(g_shell.program_version);
        plat::font_select(14);
        if (u.update_failed == 0) {
            g_shell.restart_requested = true;
            shut_down();
            return false;
        }
    }
    return true;
}

}  // namespace

void list_data_files() {
    plat::ErrorStep step(kLocDataFileListing);
    ShellState& s = g_shell;
    s.data_file_count = 0;
    // One reading of the folder gives both the listing and the datalogs.
    const ListingPattern pattern = split_listing_pattern(".\\DATFILES\\*.dat");
    const std::vector<std::string> folder_names = read_listing_folder(pattern.folder);
    const DatalogPairing pairs(folder_names);
    std::string name = list_folder_names(pattern, folder_names);
    if (s.listing_count <= 0) return;
    store_entry(0, name, pairs);
    do {
        ++s.data_file_count;
        name = list_directory("");
        store_entry(s.data_file_count, name, pairs);
    } while (!name.empty() && s.data_file_count < kListSize - 1);
}

bool selector_full_entry() {
    ShellState& s = g_shell;
    list_data_files();
    wipe_in_panel(0.03);

    plat::clear_keys();
    plat::box(100, 160, 1100, 630, g_ui.colour_panel_light, true);
    plat::box(102, 162, 1098, 202, g_ui.colour_panel, true);
    plat::box(100, 160, 1100, 630, g_ui.colour_highlight);
    plat::box(102, 162, 1098, 628, g_ui.colour_highlight);

    plat::color(g_ui.colour_white);
    plat::font_select(22);
    if (s.listing_count == 0) {
        plat::locate(15, 25);
        plat::print("No Data files found - Press any key to exit");
        plat::present();
        next_key();
        fade_out();
        return false;
    }
    plat::present();
    s.selector_rows = 17;
    s.selector_index = 0;
    s.selector_first = 1;
    return true;
}

void draw_selector() {
    ShellState& s = g_shell;
    plat::print_fill(false);
    plat::box(100, 160, 1100, 630, g_ui.colour_panel_light, true);
    plat::box(102, 162, 1098, 212, g_ui.colour_panel, true);
    plat::box(100, 538, 1100, 630, g_ui.colour_panel, true);
    plat::box(100, 578, 1100, 630, g_ui.colour_background, true);
    plat::box(100, 160, 1100, 630, g_ui.colour_highlight);
    plat::box(102, 162, 1098, 628, g_ui.colour_highlight);
    plat::box(103, 163, 422, 212, g_ui.colour_key_box, true);
    plat::box(778, 163, 1097, 212, g_ui.colour_key_box, true);

    plat::font_select(22);
    plat::color(g_ui.colour_text);
    plat::locate(26, 36);
    plat::print("Selected PFC Dat file:");
    plat::color(g_ui.colour_key_green);
    const std::string selected = s.data_file_names[size_t(s.selector_index)].substr(0, 72);
    plat::locate(28, (92 - double(selected.size())) / 2 + 1);
    plat::print(selected);

    plat::font_select(18);
    plat::color(g_ui.colour_text);
    plat::locate(11, 46);
    plat::print("PFC Dat files (" + plat::number_text(s.data_file_count) + " )");

    plat::font_select(14);
    plat::print_at(120, 182, "[     ] Navigate   [     ] Load File");
    plat::print_at(792, 182, "[ ] Import  [   ] Delete  [   ] Exit");
    plat::color(g_ui.colour_highlight);
    plat::print_at(128, 182, std::string{kGlyphLeft, ' ', ' ', ' ', kGlyphRight});
    plat::print_at(144, 168, std::string(1, kGlyphUp));
    plat::print_at(144, 196, std::string(1, kGlyphDown));
    plat::print_at(280, 182, "Enter");
    plat::print_at(800, 182, "I");
    plat::print_at(896, 182, "Del");
    plat::print_at(1008, 182, "Esc");

    plat::box(103, 538, 422, 577, g_ui.colour_key_box, true);
    plat::box(778, 538, 1097, 577, g_ui.colour_key_box, true);
    plat::color(g_ui.colour_text);
    plat::print_at(120, 553, "   Imported             Tweaked");
    plat::print_at(792, 553, " Dat & Log            Autotuned");
    const std::string lamp(1, kLamp);
    plat::print_at(216, 553, lamp);
    plat::color(g_ui.colour_yellow);
    plat::print_at(376, 553, lamp);
    plat::color(g_ui.colour_light_blue);
    plat::print_at(880, 553, lamp);
    plat::color(g_ui.colour_orange);
    plat::print_at(1048, 553, lamp);

    plat::font_select(16);
    s.selector_row = 16;
    s.selector_column = 18;
    for (int i = s.selector_first - 1; i <= s.selector_first + 50; ++i) {
        if (i < 0 || i >= s.data_file_count) continue;
        const std::string& name = s.data_file_names[size_t(i)];
        plat::Color c = g_ui.colour_text;
        if (!name.empty() && name[0] == '~') c = g_ui.colour_yellow;
        if (!name.empty() && name[0] == '+') c = g_ui.colour_orange;
        if (s.data_file_has_log[size_t(i)]) c = g_ui.colour_light_blue;
        const std::string up = upper(name);
        if (up.size() >= 5 && up.compare(up.size() - 5, 5, "-DRAG") == 0) c = g_ui.colour_pink;
        plat::color(c);
        if (i == s.selector_index) {
            const double x1 = (s.selector_column - 1) * 10 - 3, y1 = (s.selector_row - 1) * 16 - 1;
            const double x2 = (s.selector_column + 27) * 10 + 1, y2 = s.selector_row * 16;
            plat::box(x1, y1, x2, y2, g_ui.colour_panel, true);
            plat::box(x1, y1, x2, y2, g_ui.colour_highlight, false, 0xAAAA);
        }
        plat::locate(s.selector_row, s.selector_column);
        plat::print(name.substr(0, 28));
        if (s.selector_column < 80) {
            s.selector_column += 31;
        } else {
            s.selector_column = 18;
            ++s.selector_row;
        }
    }

    if (s.data_file_count > 51) {
        plat::color(g_ui.colour_text_dim, g_ui.colour_panel);
        plat::print_fill(true);
        for (int r = 16; r <= 32; ++r) {
            plat::locate(r, 13);
            plat::print("   ");
        }
        for (int y = 244; y <= 504; y += 5) plat::line(130, y, 139, y, g_ui.colour_text_dim);
        if (s.selector_first > 1) plat::print_at(130, 240, std::string(1, kGlyphUp));
        if (s.data_file_count > s.selector_first + 50) plat::print_at(130, 496, std::string(1, kGlyphDown));
        plat::print_fill(false);
        plat::color(g_ui.colour_text_dim, g_ui.colour_black);
    }
    plat::color(g_ui.colour_text);

    const DataFileState& d = g_datafile;
    if (d.file_corrupt || d.missing_record_count > 1 || d.model_mismatch ||
        d.tables_locked) {
        plat::font_select(14);
        g_ui.message_text = data_file_notice();
        clear_data_file_verdict();
        draw_notice_box(false);
        plat::timer_off();
        plat::timer_on();
        play_alert_sound();
    }
    plat::present();
}

SelectorOutcome selector_pass() {
    ShellState& s = g_shell;
    plat::limit(100);
    plat::present();
    Key key{};
    if (s.scroll_up_steps <= 0 && s.scroll_down_steps <= 0) {
        key = plat::inkey().upper();
        // Closing the window leaves like Esc.
        if (plat::take_close_request()) key = Key::ch(plat::chr::Esc);
        if (g_update_status.update_check_overdue) key = Key::ch('U');
        if (key.none() && g_ui.timer_key.empty()) {
            plat::wait_input();
            return SelectorOutcome::Idle;
        }
    }
    g_ui.timer_key.clear();
    return selector_handle_key(key);
}

SelectorOutcome selector_handle_key(Key key) {
    ShellState& s = g_shell;
    const int last = s.data_file_count - 1;
    if (key == Key::ext(plat::scan::PgUp) && s.selector_index > 0) s.scroll_up_steps = 17;
    if (key == Key::ext(plat::scan::PgDn) && s.selector_index < last) s.scroll_down_steps = 17;
    if (s.scroll_up_steps > 0) {
        key = Key::ext(plat::scan::Up);
        --s.scroll_up_steps;
    }
    if (s.scroll_down_steps > 0) {
        key = Key::ext(plat::scan::Down);
        --s.scroll_down_steps;
    }
    if (key == Key::ext(plat::scan::Right) && s.selector_index < last) ++s.selector_index;
    if (key == Key::ext(plat::scan::Left) && s.selector_index > 0) --s.selector_index;
    if (key == Key::ext(plat::scan::Up)) s.selector_index = s.selector_index > 2 ? s.selector_index - 3 : 0;
    if (key == Key::ext(plat::scan::Down))
        s.selector_index = s.selector_index < s.data_file_count - 3 ? s.selector_index + 3 : last;
    if (key == Key::ch('V')) open_document_if_there("quorvane_manual.pdf");
    if (key == Key::ch('I') && import_data_file()) return SelectorOutcome::FullEntry;
    if (key == Key::ch('A')) open_document_if_there(".\\Resources\\Wrenfold-A.xlsx");
    if (key == Key::ch('B')) open_document_if_there(".\\Resources\\Wrenfold-B.xlsx");
    if (key == Key::ch('C')) open_document_if_there(".\\Resources\\Wrenfold-C.xlsx");
    if (key == Key::ch('H')) {
        show_revision_history();
        return SelectorOutcome::FullEntry;
    }
    if (key == Key::ch('E')) open_document_if_there("Wrenfold-D01.xlsx");
    if (key == Key::ext(plat::scan::AltU)) {
        key = Key::ch('U');
        g_update.download_via_shell = -1;
    } else {
        g_update.download_via_shell = 0;
    }
    if (key == Key::ch('U') && !run_update_check()) return SelectorOutcome::Ended;
    if (key == Key::ch(plat::chr::Esc)) {
        shut_down();
        return SelectorOutcome::Ended;
    }
    if (key == Key::ext(plat::scan::Del) && s.data_file_count > 1 &&
        upper(s.data_file_names[size_t(s.selector_index)]) != "DEFAULT")
        delete_selected_file();

    if (s.selector_index > s.selector_first + 3 * 17 - 2) s.selector_first += 3;
    if (s.selector_index < s.selector_first - 1) s.selector_first -= 3;

    if (key == Key::ch(plat::chr::Enter)) {
        if (selector_load()) return SelectorOutcome::Loaded;
        return SelectorOutcome::Redraw;
    }
    plat::drop_key_repeats();
    return SelectorOutcome::Redraw;
}

bool selector_load() {
    ShellState& s = g_shell;
    DataFileState& d = g_datafile;
    plat::clear_keys();
    const size_t i = size_t(s.selector_index);
    const std::string folder = data_file_folder();
    const std::string path = folder + s.data_file_listed_names[i];
    if (s.data_file_listed_names[i].empty() || !plat::file_exists(path)) {
        reject_missing_data_file();
        plat::clear_keys();
        return false;
    }
    plat::font_select(22);
    plat::color(g_ui.colour_white);
    d.data_file_name = file_name_of(plat::resolve_case(path));
    // The datalog by the one rule; the autotune reads exactly this name.
    const std::string log = DatalogPairing(data_folder_names(folder)).datalog_of(d.data_file_name);
    g_datafile.has_datalog = !log.empty();
    g_datafile.datalog_file_name =
        !s.data_file_has_log[i] ? "" : !log.empty() ? log : s.data_file_names[i] + ".txt";
    if (!open_data_file()) return false;
    // The main loop starts on page 0 with one pass that does not wait for a key.
    g_main.current_page = 0;
    g_main.redraw_requested = true;
    return true;
}

SelectorOutcome run_data_file_selector() {
    plat::ErrorStep step(kLocDataFileSelector);
    if (!selector_full_entry()) return SelectorOutcome::Ended;
    for (;;) {
        draw_selector();
        SelectorOutcome outcome;
        do {
            outcome = selector_pass();
        } while (outcome == SelectorOutcome::Idle);
        switch (outcome) {
            case SelectorOutcome::Ended:
                return outcome;
            case SelectorOutcome::FullEntry:
                if (!selector_full_entry()) return SelectorOutcome::Ended;
                break;
            case SelectorOutcome::Loaded:
                plat::font_select(14);  // the main loop's working font
                if (g_run_main_loop() == LeaveLoop::Exit) {
                    shut_down();
                    return SelectorOutcome::Ended;
                }
                return outcome;
            default:
                break;
        }
    }
}
