/*
 * Runs a modal file chooser for opening or saving, drawn as a panel on the canvas and driven only
 * by keys. choose_file builds a Chooser from the request, lists the start folder, then loops: it
 * redraws after each key, presents the frame and calls the frame hook, then passes the next key to
 * on_key. on_key hands off to on_enter, accept_name and go_to_parent, which change the one Chooser
 * until it is marked done. Restore saves the canvas, font, colours and cursor when the chooser
 * starts and puts them back when it returns. An empty result means the chooser was cancelled or
 * gave no usable path.
 */
#include "platform/chooser.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "platform/x11_shared.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

// Panel geometry (pixels of the 1200 x 768 canvas) and the list's height in rows.
constexpr int kPanelX1 = 200, kPanelY1 = 100, kPanelX2 = 999, kPanelY2 = 640;
// Left and right pixel edges of the text; the number of columns comes from their distance divided
// by the cell width.
constexpr int kTextX = 216, kTextX2 = 984;
constexpr int kListRows = 24;
// The typed name is capped at this many bytes, both for keys and for the proposed name.
constexpr size_t kMaxTypedName = 255;

constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8;

struct Entry {
    std::string name;
    bool folder = false;
};

// The whole chooser state. The drawing, the key handling and the folder moves all read and change
// this one object.
struct Chooser {
    const ChooserRequest* req = nullptr;
    std::string folder;  // absolute, no trailing slash except for the root
    std::vector<Entry> entries;
    int cursor = -1;     // highlighted entry; -1: none (the save form's name field has the keys)
    int top = 0;         // first entry shown
    std::string name;    // save form: the typed name
    bool confirming = false;
    // Set by accept_name when the file exists; this spelling is the path that Y finishes with.
    std::string pending;  // save form: the existing file the question is about
    std::string notice;
    bool done = false;
    std::string result;
};

// Called after every presented frame, if it has been set.
void (*g_frame_hook)() = nullptr;

bool is_save(const Chooser& c) { return c.req->form == ChooserForm::Save; }

std::string join(const std::string& folder, const std::string& name) {
    // Keeps the root from giving "//name".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Normalises the path and strips trailing slashes, so "/home/x/../y/" becomes "/home/y"; an empty
// result becomes "/".
std::string clean_folder(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s.empty() ? "/" : s;
}

// Sort order: ".." comes first, then folders, then files. Within each group names compare
// case-insensitively, a shorter name comes before a longer one that starts the same way, and a
// byte compare breaks ties, so "Data" sorts before "data".
bool name_less(const Entry& a, const Entry& b) {
    if (a.name == "..") return b.name != "..";
    if (b.name == "..") return false;
    if (a.folder != b.folder) return a.folder;
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        char x = ascii_lower(a.name[i]), y = ascii_lower(b.name[i]);
        if (x != y) return (unsigned char)x < (unsigned char)y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

void read_folder(Chooser& c) {
    c.entries.clear();
    // The save form starts with the name field holding the keys; the open form starts on the first
    // entry.
    c.cursor = is_save(c) ? -1 : 0;
    c.top = 0;
    if (c.folder != "/") c.entries.push_back({"..", true});
    std::error_code ec;
    // Folders that cannot be entered are skipped rather than ending the listing.
    fs::directory_iterator it(c.folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        c.notice = "This folder cannot be read";
        return;
    }
    // An error part way through keeps the entries read so far.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string n = it->path().filename().string();
        std::error_code e2;
        // Folders are always listed; only regular files have to match the filter pattern.
        if (it->is_directory(e2))
            c.entries.push_back({n, true});
        else if (it->is_regular_file(e2) && wildcard_match(c.req->filter_pattern, n))
            c.entries.push_back({n, false});
    }
    std::sort(c.entries.begin(), c.entries.end(), name_less);
    if (c.entries.empty()) c.cursor = -1;
}

// Keeps the cursor within the 24 visible rows: a cursor at 30 with top 0 moves top to 7.
void scroll_to_cursor(Chooser& c) {
    if (c.cursor < 0) return;
    if (c.cursor < c.top) c.top = c.cursor;
    if (c.cursor >= c.top + kListRows) c.top = c.cursor - kListRows + 1;
}

void go_to_folder(Chooser& c, const std::string& folder) {
    c.folder = folder;
    read_folder(c);
}

void go_to_parent(Chooser& c) {
    if (c.folder == "/") return;
    std::string child = fs::path(c.folder).filename().string();
    go_to_folder(c, clean_folder(fs::path(c.folder).parent_path()));
    // The save form leaves the name field holding the keys. The open form puts the cursor on the
    // folder it has just left.
    if (is_save(c)) return;
    for (size_t i = 0; i < c.entries.size(); ++i)
        if (c.entries[i].folder && c.entries[i].name == child) c.cursor = int(i);
    scroll_to_cursor(c);
}

void finish(Chooser& c, const std::string& path) {
    c.done = true;
    // A path longer than the caller can take is no choice at all.
    if (c.req->max_path != 0 && path.size() > c.req->max_path)
        c.result.clear();
    else
        c.result = path;
}

void move_cursor(Chooser& c, int target) {
    const int n = int(c.entries.size());
    if (n == 0) return;
    c.cursor = std::clamp(target, 0, n - 1);
    scroll_to_cursor(c);
    const Entry& e = c.entries[size_t(c.cursor)];
    // In the save form, moving onto a file copies its name into the name field.
    if (is_save(c) && !e.folder) c.name = e.name;
}

// True only for a dot after the last slash that is not the first character of the name, so
// ".profile" and "a.b/c" have no extension.
bool has_extension(const std::string& name) {
    size_t slash = name.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > start;
}

void accept_name(Chooser& c) {
    // An empty name does nothing and shows no notice.
    if (c.name.empty()) return;
    const std::string typed = c.name;
    auto full_of = [&](const std::string& n) {
        fs::path p = n[0] == '/' ? fs::path(n) : fs::path(join(c.folder, n));
        return p.lexically_normal().string();
    };
    std::error_code ec;
    // A typed folder, relative or absolute, is opened instead of being saved to.
    if (fs::is_directory(full_of(typed), ec)) {
        c.name.clear();
        go_to_folder(c, clean_folder(full_of(typed)));
        return;
    }
    std::string n = typed;
    // "tune" becomes "tune." plus the default extension.
    if (!has_extension(n) && !c.req->default_extension.empty()) n += "." + c.req->default_extension;
    std::string full = full_of(n);
    if (full.empty() || full.back() == '/') {
        c.notice = "Type a file name";
        return;
    }
    // The name with the extension added can also be a folder.
    if (fs::is_directory(full, ec)) {
        c.name.clear();
        go_to_folder(c, clean_folder(full));
        return;
    }
    // The file layer writes over an existing file whatever the case of its
    // name, so such a file is the one the save replaces: ask, and name it by
    // its real spelling.
    const bool exact = fs::exists(fs::symlink_status(full, ec));
    if (exact || file_exists(full)) {
        c.confirming = true;
        c.pending = exact ? full : resolve_case(full);
        return;
    }
    // The parent must exist before the path is accepted.
    if (!fs::is_directory(fs::path(full).parent_path(), ec)) {
        c.notice = "That folder does not exist";
        return;
    }
    finish(c, full);
}

// A folder entry is entered in either form. In the save form any other Enter accepts the typed
// name; in the open form it opens the highlighted file.
void on_enter(Chooser& c) {
    const bool on_entry = c.cursor >= 0 && size_t(c.cursor) < c.entries.size();
    if (on_entry && c.entries[size_t(c.cursor)].folder) {
        const std::string name = c.entries[size_t(c.cursor)].name;
        if (name == "..")
            go_to_parent(c);
        else
            go_to_folder(c, join(c.folder, name));
        return;
    }
    if (is_save(c)) {
        accept_name(c);
        return;
    }
    if (!on_entry) return;
    const std::string path = join(c.folder, c.entries[size_t(c.cursor)].name);
    std::error_code ec;
    // A file that has vanished makes the chooser read the folder again, keeping the cursor near
    // its old position.
    if (!fs::is_regular_file(path, ec)) {
        const int keep = c.cursor;
        read_folder(c);
        move_cursor(c, keep);
        c.notice = "That file is no longer there";
        return;
    }
    finish(c, path);
}

void on_key(Chooser& c, Key k) {
    // While the question is asked, only Y, N and Esc do anything; Y saves over the file, and N or
    // Esc goes back to editing.
    if (c.confirming) {
        const Key u = k.upper();
        if (u.code == 'Y') {
            c.confirming = false;
            finish(c, c.pending);
        } else if (u.code == 'N' || k.code == kEsc) {
            c.confirming = false;
        }
        return;
    }
    // Any other key clears the notice left by the last action.
    c.notice.clear();
    if (k.code == kEsc) {
        c.done = true;
        c.result.clear();
        return;
    }
    if (k.extended()) {
        const int n = int(c.entries.size());
        // A page moves 23 rows, so one row stays in view.
        const int page = kListRows - 1;
        switch (k.scan) {
            case scan::Up: move_cursor(c, c.cursor - 1); break;
            case scan::Down: move_cursor(c, c.cursor + 1); break;
            case scan::PgUp: move_cursor(c, c.cursor - page); break;
            // From the name field (cursor -1) the move starts counting at row 0.
            case scan::PgDn: move_cursor(c, std::max(c.cursor, 0) + page); break;
            case scan::Home: move_cursor(c, 0); break;
            case scan::End: move_cursor(c, n - 1); break;
            default: break;
        }
        return;
    }
    if (k.code == kEnter) {
        on_enter(c);
        return;
    }
    if (k.code == kBackspace) {
        // On the save form's name line Backspace only erases: a held key that
        // has emptied the name must not go on to climb the folders.
        if (!is_save(c) || c.cursor >= 0)
            go_to_parent(c);
        else if (!c.name.empty())
            c.name.pop_back();
        return;
    }
    // Printable ASCII moves the keys to the name field and adds the character.
    if (is_save(c) && k.code >= 32 && k.code != 127) {
        c.cursor = -1;
        if (c.name.size() < kMaxTypedName) c.name += char(k.code);
    }
}

// ---- Drawing ---------------------------------------------------------------

// The text fitted into `cols` cells: cut at the end (or, with keep_tail, at the
// start) and marked with "..".
std::string fit(const std::string& s, int cols, bool keep_tail = false) {
    // With 5 columns, "abcdefgh" becomes "abc.." or, with keep_tail, "..fgh"; with 2 columns or
    // fewer it is cut with no mark.
    if (cols <= 0) return "";
    if (int(s.size()) <= cols) return s;
    if (cols <= 2) return s.substr(0, size_t(cols));
    if (keep_tail) return ".." + s.substr(s.size() - size_t(cols - 2));
    return s.substr(0, size_t(cols - 2)) + "..";
}

void text_at(int x, int y, Color fg, Color bg, const std::string& s) {
    color(fg, bg);
    print_at(x, y, s);
}

void draw(const Chooser& c, const ChooserStyle& st) {
    // Cell sizes are held to at least 1 so the divisions cannot be by zero; 8-pixel cells give 96
    // columns.
    const int cw = std::max(cell_w(), 1), ch = std::max(cell_h(), 1);
    const int cols = (kTextX2 - kTextX) / cw;

    box(kPanelX1, kPanelY1, kPanelX2, kPanelY2, st.body, true);
    box(kPanelX1, kPanelY1, kPanelX2, kPanelY2, st.border);
    box(kPanelX1 - 1, kPanelY1 - 1, kPanelX2 + 1, kPanelY2 + 1, st.outline);
    box(kPanelX1 + 1, kPanelY1 + 1, kPanelX2 - 1, kPanelY2 - 1, st.outline);

    int y = kPanelY1 + 12;
    const std::string title = fit(c.req->title, cols);
    // The title is centred by whole cells.
    text_at(kTextX + (cols - int(title.size())) / 2 * cw, y, st.title, st.body, title);
    y += ch * 2;
    text_at(kTextX, y, st.text, st.body, "Folder: " + fit(c.folder, cols - 8, true));
    y += ch;
    text_at(kTextX, y, st.dim, st.body, "Files of type: " + fit(c.req->filter_description, cols - 15));
    y += ch + 8;

    // The list.
    const int list_y1 = y, list_y2 = y + kListRows * ch + 3;
    box(kTextX - 4, list_y1, kTextX2 + 4, list_y2, st.field_bg, true);
    box(kTextX - 4, list_y1, kTextX2 + 4, list_y2, st.outline);
    const int n = int(c.entries.size());
    for (int i = 0; i < kListRows && c.top + i < n; ++i) {
        const int idx = c.top + i;
        const Entry& e = c.entries[size_t(idx)];
        const int ry = list_y1 + 2 + i * ch;
        std::string label = e.name == ".." ? ".. (parent folder)" : e.folder ? e.name + "/" : e.name;
        label = fit(label, cols - 2);
        if (idx == c.cursor) {
            box(kTextX - 2, ry, kTextX2 + 2, ry + ch - 1, st.select_bg, true);
            text_at(kTextX, ry, st.select_fg, st.select_bg, label);
        } else {
            text_at(kTextX, ry, e.folder ? st.folder : st.text, st.field_bg, label);
        }
    }
    // When there are no entries, or only "..", a hint takes the first free row.
    if (n == 0 || (n == 1 && c.entries[0].name == ".."))
        text_at(kTextX, list_y1 + 2 + (n == 0 ? 0 : ch), st.dim, st.field_bg,
                "(no files of this type here)");
    // Arrows at the list's right edge show that more entries lie above or below.
    if (c.top > 0) text_at(kTextX2 - cw, list_y1 + 2, st.dim, st.field_bg, "^");
    if (c.top + kListRows < n) text_at(kTextX2 - cw, list_y2 - 1 - ch, st.dim, st.field_bg, "v");
    y = list_y2 + 10;

    // The name field of the save form.
    if (c.req->form == ChooserForm::Save) {
        const std::string label = "File name: ";
        const int fx = kTextX + int(label.size()) * cw;
        text_at(kTextX, y, st.text, st.body, label);
        box(fx - 2, y - 2, kTextX2 + 4, y + ch + 1, st.field_bg, true);
        box(fx - 2, y - 2, kTextX2 + 4, y + ch + 1, st.outline);
        // One cell is kept for the "_" that shows the name field holds the keys.
        const int room = (kTextX2 - fx) / cw - 1;
        std::string shown = fit(c.name, room, true);
        if (c.cursor < 0 && !c.confirming) shown += "_";
        text_at(fx, y, st.field_fg, st.field_bg, shown);
        y += ch + 12;
    } else {
        y += 4;
    }

    // The question or a notice, then the keys.
    if (c.confirming) {
        const std::string name = fs::path(c.pending).filename().string();
        // Forty columns are held back for the 34-character question.
        text_at(kTextX, y, st.prompt, st.body, replace_question(fit(name, cols - 40)));
    } else if (!c.notice.empty()) {
        text_at(kTextX, y, st.prompt, st.body, fit(c.notice, cols));
    }
    y += ch * 2;
    if (c.req->form == ChooserForm::Save) {
        text_at(kTextX, y, st.dim, st.body,
                fit("Type a name or pick a file   Up/Down PgUp/PgDn Home/End: move", cols));
        text_at(kTextX, y + ch, st.dim, st.body,
                fit("Enter: save or open folder   Backspace: erase (in the list: parent folder)   Esc: cancel",
                    cols));
    } else {
        text_at(kTextX, y, st.dim, st.body, fit("Up/Down PgUp/PgDn Home/End: move", cols));
        text_at(kTextX, y + ch, st.dim, st.body,
                fit("Enter: open   Backspace: parent folder   Esc: cancel", cols));
    }
}

// Everything the chooser changes on the way, put back when it ends (however it ends).
struct Restore {
    Canvas saved;
    int font = 0;
    Color fg = 0, bg = 0;
    int row = 1, col = 1;
    bool autodisplay_on = false;
    bool overlay_on = false;  // a box shown over the screen stays one

    Restore()
        : saved(canvas()), font(font_current()), fg(color_fg()), bg(color_bg()),
          row(cursor_row()), col(cursor_col()), autodisplay_on(autodisplay()), overlay_on(overlay_shown()) {
        timer_hold(true);
    }
    ~Restore() {
        Canvas& cv = canvas();
        cv.pixels = std::move(saved.pixels);
        cv.text_runs = std::move(saved.text_runs);
        cv.cursor_x = saved.cursor_x;
        cv.cursor_y = saved.cursor_y;
        cv.blend = saved.blend;
        canvas_touch();
        // canvas_touch has just raised the generation, so an overlay that was on screen has to be
        // marked as shown again.
        if (overlay_on) overlay_shown_again();
        // The old font is selected again only when it is the built-in one or the fonts are loaded.
        if (font == kFontBuiltin || fonts_loaded()) font_select(font);
        color(fg, bg);
        locate(row, col);
        set_autodisplay(autodisplay_on);
        timer_hold(false);
    }
};

}  // namespace

void chooser_set_frame_hook(void (*hook)()) { g_frame_hook = hook; }

std::string replace_question(const std::string& name) { return name + " already exists. Replace it? (Y/N)"; }

std::string choose_file(const ChooserRequest& request, const ChooserStyle& style) {
    Restore restore;
    font_select(fonts_loaded() ? 14 : kFontBuiltin);
    set_blend(true);

    Chooser c;
    c.req = &request;
    std::error_code ec;
    fs::path start = fs::current_path(ec);
    // An empty start folder, "." or "./" keeps the current folder; a folder that does not exist
    // keeps it too.
    const std::string asked_folder = native_path(request.start_folder);
    if (!asked_folder.empty() && asked_folder != "." && asked_folder != "./") {
        fs::path asked = fs::absolute(asked_folder, ec);
        if (!ec && fs::is_directory(asked, ec)) start = asked;
    }
    c.folder = clean_folder(start);
    read_folder(c);
    if (request.form == ChooserForm::Save) c.name = request.proposed_name.substr(0, kMaxTypedName);

    // The panel is drawn at the start and then again only after a key has been handled.
    bool dirty = true;
    while (!c.done) {
        if (dirty) {
            draw(c, style);
            present();
            if (g_frame_hook) g_frame_hook();
            dirty = false;
        }
        Key k = inkey();
        if (k.none()) {
            // Without a window no key can come unless one is queued or scripted.
            if (screen_headless() && !keys_pending() && !detail::keys_script_pending()) break;
            wait_input();
            limit(60);
            continue;
        }
        on_key(c, k);
        dirty = true;
    }
    // A cancel, a path longer than max_path, or a loop ended early all return an empty string.
    return c.done ? c.result : std::string();
}

}  // namespace plat
