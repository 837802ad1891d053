#include "platform/folder_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <map>
#include <string_view>
#include <type_traits>

#include "platform/files.h"
#include "platform/numbers.h"

namespace plat {

namespace {

FolderChangeHook g_hook = nullptr;

constexpr std::string_view kHeader = "Quorvane folder change 2", kEarlierHeader = "Quorvane folder change 1";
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

// A record as read: its version, process and steps, and the marks written
// below its "end".
struct Record {
    int version = 0;
    ProcessStart process;  // its pid: the process of its parked and temporary names
    std::vector<Step> steps;
    size_t begun = 0;      // renames begun
    bool made = false;     // every rename was done; the parked files may go
};

bool own_form(const std::string& name) {
    return name.rfind(kParkPrefix, 0) == 0 || name.rfind(kRecordPrefix, 0) == 0 ||
           name_owner(name, ".qv-", ".tmp") >= 0 || name_owner(name, ".qv-fetch-", ".part") >= 0;
}

// The fields of a line, each after one blank; false when one is empty.
bool split(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    for (;;) {
        const size_t blank = line.find(' ');
        fields.push_back(line.substr(0, blank));
        if (fields.back().empty()) return false;
        if (blank == std::string_view::npos) return true;
        line.remove_prefix(blank + 1);
    }
}

// A decimal number that fits `Int`, negative only where `Int` has a sign.
template <class Int>
bool number(std::string_view field, Int& out) {
    const bool negative = std::is_signed_v<Int> && !field.empty() && field[0] == '-';
    if (negative) field.remove_prefix(1);
    uint64_t value = 0;
    if (!decimal_number(field, value) || value > uint64_t(std::numeric_limits<Int>::max())) return false;
    out = negative ? Int(-Int(value)) : Int(value);
    return true;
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
    if (lines.empty() || end == lines.end()) return false;
    r.version = lines.front() == kHeader ? 2 : lines.front() == kEarlierHeader ? 1 : 0;
    if (r.version == 0) return false;
    auto line = lines.begin() + 1;
    std::vector<std::string_view> f;
    long pid = -1;  // the process line's
    if (r.version == 2) {
        if (line == end || !split(*line, f) || f[0] != "process" || (f.size() != 2 && f.size() != 4) ||
            !number(f[1], pid) || pid <= 0)
            return false;
        if (f.size() == 4) {
            r.process.known = number(f[2], r.process.ticks) && decode(f[3], r.process.boot);
            if (!r.process.known) return false;
        }
        ++line;
    }
    if (line == end) return false;  // no step
    std::vector<std::string> own;
    long owner = -1;
    for (; line != end; ++line) {
        Step s;
        if (!split(*line, f)) return false;
        if (f[0] == "place") s.place = true;
        else if (f[0] != "park") return false;
        const bool identified = s.place && r.version == 2;
        if (f.size() != (identified ? 8u : 3u) || !decode(f[1], s.from) || !decode(f[2], s.to)) return false;
        FileIdentity& id = s.copy;
        if (identified && !(number(f[3], id.device) && number(f[4], id.inode) && number(f[5], id.size) &&
                            number(f[6], id.mtime_seconds) && number(f[7], id.mtime_nanoseconds)))
            return false;
        // The names this layer makes itself have their own forms, and the
        // user's files never have one of them.
        const std::string& mine = s.place ? s.from : s.to;
        const long name_pid = s.place ? name_owner(mine, ".qv-", ".tmp") : name_owner(mine, kParkPrefix, "");
        if (name_pid < 0 || (owner >= 0 && name_pid != owner) || own_form(s.place ? s.to : s.from)) return false;
        owner = name_pid;
        own.push_back(mine);
        r.steps.push_back(std::move(s));
    }
    if (r.version == 2 && pid != owner) return false;
    r.process.pid = owner;
    std::sort(own.begin(), own.end());
    if (std::adjacent_find(own.begin(), own.end()) != own.end()) return false;
    for (auto it = end + 1; it != lines.end(); ++it) {
        if (r.made) return false;  // nothing follows "made"
        if (*it == "made" && r.begun == r.steps.size()) r.made = true;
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
    // Whether the file under `name` is the copy the step made.
    bool holds_copy(const Step& s, const std::string& name) const {
        FileIdentity id;
        return plain_file_identity(folder + name, id) && id == s.copy;
    }
    // Whether `name` is a regular file without other names (and no link).
    bool plain(const std::string& name) const {
        FileIdentity id;
        return plain_file_identity(folder + name, id);
    }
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
    // The file parked as `parked` back under `name`, or beside it when that is
    // taken; nothing to do when nothing is parked there.
    bool put_back(const std::string& parked, const std::string& name) {
        if (!has(parked)) return true;
        if (rename_beside(folder + parked, folder, name).empty()) return false;
        done();
        return true;
    }
    void sync() const { sync_path(folder.empty() ? "." : folder); }
};

// Whether the change was made: marked so, or its last rename done (the
// renames run in order, each begun only once the one before it was done).
bool was_made(const Pass& p, const Record& r) {
    if (r.made) return true;
    if (r.begun < r.steps.size()) return false;
    const Step& last = r.steps.back();
    return last.place ? p.holds_copy(last, last.to) : p.has(last.to);
}

// The change as made: marked so first, so that a run cut short after that
// goes on forward; then the parked files go, and the record last. A start
// (`settling`) removes no link and no file with other names: such a parked
// file comes back instead.
bool finish(Pass& p, const Record& r, bool settling) {
    if (!r.made) {
        p.sync();  // the renames on the disk before anything parked is let go
        if (!p.mark("made")) return false;
    }
    for (const Step& s : r.steps) {
        if (s.place) continue;
        const bool keep = settling && p.has(s.to) && !p.plain(s.to);
        if (!(keep ? p.put_back(s.to, s.from) : p.remove(s.to))) return false;
    }
    return p.remove(p.record);
}

// Each parked file back under its own name, or beside the file that has it
// now; the last parked first.
bool put_back_parked(Pass& p, const Record& r) {
    for (size_t i = r.steps.size(); i-- > 0;)
        if (!r.steps[i].place && !p.put_back(r.steps[i].to, r.steps[i].from)) return false;
    return true;
}

// Takes the change back, the last rename first: each copy still under its
// name back to its temporary name (a file of another identity stays), then
// each parked file under its own name, or beside the file that has it now;
// never over anything. Then the record goes, and the copies after it.
// False when a step failed: the record then stays.
bool take_back(Pass& p, const Record& r) {
    for (size_t i = r.steps.size(); i-- > 0;) {
        const Step& s = r.steps[i];
        if (!s.place || !p.holds_copy(s, s.to)) continue;
        if (!p.rename(s.to, s.from)) {
            if (errno == EEXIST) continue;  // the temporary name is taken: the copy stays
            return false;
        }
        // What moved is what was under the name then: a file put there since the look goes back.
        if (!p.holds_copy(s, s.from) && !p.put_back(s.from, s.to)) return false;
    }
    if (!put_back_parked(p, r)) return false;
    p.sync();
    if (!p.remove(p.record)) return false;
    for (const Step& s : r.steps)
        if (s.place && p.holds_copy(s, s.from)) p.remove(s.from);
    return true;
}

// An earlier version's record proves no copy: its parked files come back,
// and nothing but the record is removed.
bool settle_earlier(Pass& p, const Record& r) {
    if (!put_back_parked(p, r)) return false;
    p.sync();
    return p.remove(p.record);
}

// This process's start, read once.
const ProcessStart& own_start() {
    static const ProcessStart start = process_start(long(::getpid()));
    return start;
}

}  // namespace

FolderChange::FolderChange(std::string folder) : folder_(std::move(folder)) {}

FolderChange::~FolderChange() {
    if (started_) return;
    for (const std::string& copy : copies_) ::unlink((folder_ + copy).c_str());
}

void FolderChange::park(const std::string& name) {
    steps_.push_back({false, name, fresh_name(folder_, kParkPrefix), {}});
}

bool FolderChange::copy_in(const std::string& source, const std::string& name) {
    const std::string temp = temp_path_in(folder_);
    if (!copy_file_atomic(source, temp)) return false;
    Step s{true, base_name(temp), name, {}};
    if (!plain_file_identity(temp, s.copy)) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return false;
    }
    copies_.push_back(s.from);
    steps_.push_back(std::move(s));
    return true;
}

bool FolderChange::make() {
    started_ = true;
    failed_.clear();
    if (steps_.empty()) return true;
    // Every file out of the way first, then the new ones in.
    std::stable_partition(steps_.begin(), steps_.end(), [](const Step& s) { return !s.place; });
    Pass p{folder_, fresh_name(folder_, kRecordPrefix)};
    if (!write_file_atomic_as(folder_ + p.record, folder_change_record(own_start(), steps_))) {
        const int e = errno;
        for (const std::string& copy : copies_) ::unlink((folder_ + copy).c_str());
        errno = e;
        return false;
    }
    p.done();
    Record r;
    r.version = 2;
    r.steps = steps_;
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
            take_back(p, r);
            errno = e;
            return false;
        }
    }
    // Made. When the mark cannot be written, the parked files and the record
    // stay for the next start, which finishes the change.
    finish(p, r, false);
    return true;
}

std::string folder_change_record(const ProcessStart& process, const std::vector<Step>& steps) {
    std::string text = std::string(kHeader) + "\nprocess " + std::to_string(process.pid);
    if (process.known) text += " " + std::to_string(process.ticks) + " " + encode(process.boot);
    text += "\n";
    for (const Step& s : steps) {
        text += (s.place ? "place " : "park ") + encode(s.from) + " " + encode(s.to);
        const FileIdentity& id = s.copy;
        if (s.place)
            text += " " + std::to_string(id.device) + " " + std::to_string(id.inode) + " " + std::to_string(id.size) +
                    " " + std::to_string(id.mtime_seconds) + " " + std::to_string(id.mtime_nanoseconds);
        text += "\n";
    }
    return text + "end\n";
}

bool read_folder_change_record(const std::string& text, std::vector<Step>& steps, ProcessStart* process) {
    Record r;
    const bool whole = parse_record(text, r);
    steps = whole ? std::move(r.steps) : std::vector<Step>{};
    if (process) *process = whole ? r.process : ProcessStart{};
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
        if (!read_plain_file(folder + name, kMaxRecordBytes, text) || !parse_record(text, f.r)) continue;
        for (const Step& s : f.r.steps) ++claims[s.place ? s.from : s.to];
        records.push_back(std::move(f));
    }
    Pass p{folder, ""};
    int settled = 0;
    for (const Found& f : records) {
        if (f.r.process.pid != name_owner(f.name, kRecordPrefix, "") || !process_gone(f.r.process)) continue;
        // A file another record names too is not provably this one's.
        if (std::any_of(f.r.steps.begin(), f.r.steps.end(),
                        [&](const Step& s) { return claims[s.place ? s.from : s.to] > 1; }))
            continue;
        p.record = f.name;
        const bool ok = f.r.version == 1 ? settle_earlier(p, f.r)
                        : was_made(p, f.r)  ? finish(p, f.r, true)
                                            : take_back(p, f.r);
        if (ok) ++settled;
    }
    return settled;
}

void set_folder_change_hook(FolderChangeHook hook) { g_hook = hook; }

}  // namespace plat
