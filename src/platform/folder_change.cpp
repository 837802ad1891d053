#include "platform/folder_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string_view>

#include "platform/files.h"

namespace plat {

namespace {

FolderChangeHook g_hook = nullptr;

constexpr std::string_view kHeader = "Quorvane folder change 1";
constexpr std::string_view kParkPrefix = ".qv-park-", kRecordPrefix = ".qv-change-";
// A record is a few lines; anything larger is not one of ours.
constexpr uint64_t kMaxRecordBytes = 64 * 1024;

using Step = FolderChange::Step;

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name of this process beginning with `prefix` that nothing in `folder` has yet.
std::string fresh_name(const std::string& folder, std::string_view prefix) {
    static unsigned counter = 0;
    for (;;) {
        std::string name = std::string(prefix) + std::to_string(long(::getpid())) + "-" + std::to_string(++counter);
        if (!exists(folder + name)) return name;
    }
}

bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string encode(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || b == '%') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decode(std::string_view field, std::string& out) {
    out.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(field[i]);
        if (b <= 0x20 || b >= 0x7F) return false;
        if (b != '%') {
            out += char(b);
            continue;
        }
        if (i + 2 >= field.size()) return false;
        const int high = hex_digit(field[i + 1]), low = hex_digit(field[i + 2]);
        if (high < 0 || low < 0) return false;
        out += char(high * 16 + low);
        i += 2;
    }
    return plain_name(out);
}

// A record as read: its steps, and the marks written below its "end".
struct Record {
    std::vector<Step> steps;
    long owner = -1;       // the process of its parked and temporary names
    bool marked = false;   // marks follow its end: none in an earlier version's record
    size_t begun = 0;      // renames begun: every one in a record without marks
    bool made = false;     // every rename was done; the parked files may go
};

bool own_form(const std::string& name) {
    return name.rfind(kParkPrefix, 0) == 0 || name.rfind(kRecordPrefix, 0) == 0 ||
           name_owner(name, ".qv-", ".tmp") >= 0 || name_owner(name, ".qv-fetch-", ".part") >= 0;
}

bool parse_record(const std::string& text, Record& r) {
    r = Record{};
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            // A mark cut short was not written; any other line must end.
            if (std::find(lines.begin(), lines.end(), "end") == lines.end()) return false;
            break;
        }
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    const auto end = std::find(lines.begin(), lines.end(), "end");
    if (lines.empty() || lines.front() != kHeader || end == lines.end() || end - lines.begin() < 2) return false;
    std::vector<std::string> own;
    for (auto it = lines.begin() + 1; it != end; ++it) {
        std::string_view line = *it;
        Step s;
        if (line.substr(0, 6) == "place ") {
            s.place = true;
            line.remove_prefix(6);
        } else if (line.substr(0, 5) == "park ") {
            line.remove_prefix(5);
        } else {
            return false;
        }
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos || !decode(line.substr(0, blank), s.from) ||
            !decode(line.substr(blank + 1), s.to))
            return false;
        // The names this layer makes itself have their own forms, and the
        // user's files never have one of them.
        const std::string& mine = s.place ? s.from : s.to;
        const long pid = s.place ? name_owner(mine, ".qv-", ".tmp") : name_owner(mine, kParkPrefix, "");
        if (pid < 0 || (r.owner >= 0 && pid != r.owner) || own_form(s.place ? s.to : s.from)) return false;
        r.owner = pid;
        own.push_back(mine);
        r.steps.push_back(std::move(s));
    }
    std::sort(own.begin(), own.end());
    if (std::adjacent_find(own.begin(), own.end()) != own.end()) return false;
    r.marked = end + 1 != lines.end();
    r.begun = r.marked ? 0 : r.steps.size();
    for (auto it = end + 1; it != lines.end(); ++it) {
        if (r.made) return false;  // nothing follows "made"
        if (*it == "made") r.made = true;
        else if (r.begun < r.steps.size() && *it == "rename " + std::to_string(r.begun + 1)) ++r.begun;
        else return false;
    }
    return true;
}

// One run over changes of `folder`: every step that changes the folder is
// counted for the test hook.
struct Pass {
    const std::string& folder;
    std::string record;  // the name of the record worked on
    int step = 0;

    bool has(const std::string& name) const { return exists(folder + name); }
    void done() {
        ++step;
        if (g_hook) g_hook(step);
    }
    bool mark(const std::string& line) {
        if (!append_file_synced(folder + record, line + "\n")) return false;
        done();
        return true;
    }
    bool rename(const std::string& from, const std::string& to) {
        if (!rename_no_replace(folder + from, folder + to)) return false;
        done();
        return true;
    }
    // False when the file is there and stays.
    bool remove(const std::string& name) {
        if (::unlink((folder + name).c_str()) == 0) done();
        else if (errno != ENOENT) return false;
        return true;
    }
    void sync() const { sync_path(folder.empty() ? "." : folder); }
};

// How many of the first renames are done, as far as the record and the
// folder prove it: a parked file is there under its parked name; a new file
// has left its temporary name and is there under its own. A rename never
// begun, or after one that is not done, is not done.
size_t renames_done(const Pass& p, const Record& r) {
    size_t n = 0;
    for (; n < r.begun; ++n) {
        const Step& s = r.steps[n];
        if (!(s.place ? !p.has(s.from) && p.has(s.to) : p.has(s.to))) break;
    }
    return n;
}

// Whether the change was made: marked so, or every rename done. A record
// without marks may have lost parked files already: its last rename done
// and every new file in place tell then.
bool was_made(const Pass& p, const Record& r, size_t done) {
    if (r.made || done == r.steps.size()) return true;
    if (r.marked || p.has(r.steps.back().from)) return false;
    return std::all_of(r.steps.begin(), r.steps.end(),
                       [&](const Step& s) { return !s.place || (!p.has(s.from) && p.has(s.to)); });
}

// The change as made: marked so first, so that a run cut short after that
// goes on forward; then the parked files go, and the record last.
bool finish(Pass& p, const Record& r) {
    if (!r.made) {
        p.sync();  // the renames on the disk before anything parked is let go
        if (!p.mark("made")) return false;
    }
    for (const Step& s : r.steps)
        if (!s.place && !p.remove(s.to)) return false;
    return p.remove(p.record);
}

// Takes the change back: the last rename done first, each new file back to
// its temporary name and each parked file to its own name, never over
// anything; a new file not proven placed stays. Then the record goes, and
// the temporary copies after it (left over, they are plain temporary files).
// False when a step failed: the record then stays.
bool take_back(Pass& p, const Record& r, size_t done) {
    for (size_t i = r.steps.size(); i-- > 0;) {
        const Step& s = r.steps[i];
        if (s.place ? i >= done : !p.has(s.to)) continue;
        if (!p.rename(s.to, s.from)) return false;
    }
    p.sync();
    if (!p.remove(p.record)) return false;
    for (const Step& s : r.steps)
        if (s.place) p.remove(s.from);
    return true;
}

}  // namespace

FolderChange::FolderChange(std::string folder) : folder_(std::move(folder)) {}

FolderChange::~FolderChange() {
    if (started_) return;
    for (const std::string& copy : copies_) ::unlink((folder_ + copy).c_str());
}

void FolderChange::park(const std::string& name) { steps_.push_back({false, name, fresh_name(folder_, kParkPrefix)}); }

bool FolderChange::copy_in(const std::string& source, const std::string& name) {
    const std::string temp = temp_path_in(folder_);
    if (!copy_file_atomic(source, temp)) return false;
    copies_.push_back(base_name(temp));
    steps_.push_back({true, copies_.back(), name});
    return true;
}

bool FolderChange::make() {
    started_ = true;
    failed_.clear();
    if (steps_.empty()) return true;
    // Every file out of the way first, then the new ones in.
    std::stable_partition(steps_.begin(), steps_.end(), [](const Step& s) { return !s.place; });
    Pass p{folder_, fresh_name(folder_, kRecordPrefix)};
    if (!write_file_atomic_as(folder_ + p.record, folder_change_record(steps_))) {
        const int e = errno;
        for (const std::string& copy : copies_) ::unlink((folder_ + copy).c_str());
        errno = e;
        return false;
    }
    p.done();
    Record r;
    r.steps = steps_;
    r.marked = true;
    for (size_t i = 0; i < steps_.size(); ++i) {
        const Step& s = steps_[i];
        bool ok = p.mark("rename " + std::to_string(i + 1));
        if (ok) ++r.begun;
        if (ok && !s.place) {
            // Only a regular file is parked (a link by what it points at).
            struct stat st;
            ok = ::stat((folder_ + s.from).c_str(), &st) == 0;
            if (ok && !S_ISREG(st.st_mode)) {
                ok = false;
                errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            }
        }
        if (ok) ok = p.rename(s.from, s.to);
        if (!ok) {
            const int e = errno;
            failed_ = s.place ? s.to : s.from;
            take_back(p, r, i);  // the renames before this one are done
            errno = e;
            return false;
        }
    }
    // Made. When the mark cannot be written, the parked files and the record
    // stay for the next start, which finishes the change.
    finish(p, r);
    return true;
}

std::string folder_change_record(const std::vector<Step>& steps) {
    std::string text = std::string(kHeader) + "\n";
    for (const Step& s : steps) text += (s.place ? "place " : "park ") + encode(s.from) + " " + encode(s.to) + "\n";
    return text + "end\n";
}

bool read_folder_change_record(const std::string& text, std::vector<Step>& steps) {
    Record r;
    const bool whole = parse_record(text, r);
    steps = whole ? std::move(r.steps) : std::vector<Step>{};
    return whole;
}

int finish_folder_changes(const std::string& folder) {
    std::vector<std::string> names;
    if (!regular_file_names(folder, names)) return 0;
    std::sort(names.begin(), names.end());
    struct Found {
        std::string name;
        Record r;
    };
    std::vector<Found> records;
    std::map<std::string, int> claims;  // how many records name each parked or temporary name
    for (const std::string& name : names) {
        if (name_owner(name, kRecordPrefix, "") < 0) continue;
        std::string text;
        Found f{name, {}};
        if (!read_regular_file(folder + name, kMaxRecordBytes, text) || !parse_record(text, f.r)) continue;
        for (const Step& s : f.r.steps) ++claims[s.place ? s.from : s.to];
        records.push_back(std::move(f));
    }
    Pass p{folder, ""};
    int settled = 0;
    for (const Found& f : records) {
        const long pid = name_owner(f.name, kRecordPrefix, "");
        if (!process_gone(pid) || f.r.owner != pid) continue;
        // A file another record names too is not provably this one's.
        if (std::any_of(f.r.steps.begin(), f.r.steps.end(),
                        [&](const Step& s) { return claims[s.place ? s.from : s.to] > 1; }))
            continue;
        p.record = f.name;
        const size_t done = renames_done(p, f.r);
        if (was_made(p, f.r, done) ? finish(p, f.r) : take_back(p, f.r, done)) ++settled;
    }
    return settled;
}

void set_folder_change_hook(FolderChangeHook hook) { g_hook = hook; }

}  // namespace plat
