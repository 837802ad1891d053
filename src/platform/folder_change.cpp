#include "platform/folder_change.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/files.h"
#include "platform/numbers.h"

namespace plat {

namespace {

FolderChangeHook g_hook = nullptr;

// The record's first line, by version: 1 had no process and no identities,
// 2 no identities of parked names and no hashes.
constexpr std::string_view kHeaders[] = {"Quorvane folder change 1", "Quorvane folder change 2",
                                         "Quorvane folder change 3"};
constexpr int kVersion = 3;
constexpr const char *kParkPrefix = ".qv-park-", *kRecordPrefix = ".qv-change-";
// A record is a few lines; anything larger is not one of ours.
constexpr uint64_t kMaxRecordBytes = 64 * 1024;
// The largest file a change copies in: a start reads a copy whole for its
// hash, and reads no more than this. No file the program copies comes near it.
constexpr uint64_t kMaxCopyBytes = uint64_t(1) << 30;

using Step = FolderChange::Step;

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The identity of the regular file `path` that has no other name (a link is
// not followed), and the hash of its bytes, read through one descriptor while
// the file stays that identity. False (errno set) when it is no such file, has
// not the identity `expected` (when given), is larger than kMaxCopyBytes
// (EFBIG), or changed while it was read (EAGAIN).
bool identify_content(const std::string& path, FileIdentity& id, ContentHash& hash,
                      const FileIdentity* expected = nullptr) {
    // A look before opening, so that a FIFO or a device is never opened.
    FileIdentity before;
    if (!plain_file_identity(path, before)) return false;
    if (expected && before != *expected) {
        errno = ESTALE;
        return false;
    }
    if (before.size > kMaxCopyBytes) {
        errno = EFBIG;
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), XXH3_freeState);
    bool ok = state && XXH3_128bits_reset(state.get()) == XXH_OK;
    int e = ok ? 0 : ENOMEM;
    uint64_t got = 0;
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            e = errno;
        }
        if (n <= 0) break;
        got += uint64_t(n);
        if (got > before.size) break;  // grew while read: told below
        XXH3_128bits_update(state.get(), buf, size_t(n));
    }
    struct stat st;
    if (ok && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || identity_of(st) != before ||
               got != before.size)) {
        ok = false;
        e = EAGAIN;
    }
    ::close(fd);
    if (!ok) {
        errno = e;
        return false;
    }
    const XXH128_hash_t h = XXH3_128bits_digest(state.get());
    id = before;
    hash = {h.high64, h.low64};
    return true;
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

std::string hash_text(const ContentHash& h) {
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(h.high),
                  static_cast<unsigned long long>(h.low));
    return text;
}

// 32 lowercase hexadecimal digits, the high half first.
bool read_hash(std::string_view field, ContentHash& h) {
    if (field.size() != 32) return false;
    h = {};
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        uint64_t& half = i < 16 ? h.high : h.low;
        half = half << 4 | uint64_t(digit);
    }
    return true;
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
    for (int v = 1; v <= kVersion; ++v)
        if (lines.front() == kHeaders[v - 1]) r.version = v;
    if (r.version == 0) return false;
    auto line = lines.begin() + 1;
    std::vector<std::string_view> f;
    long pid = -1;  // the process line's
    if (r.version >= 2) {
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
        // Version 2 identified copies only, version 3 parked names too and
        // hashed copies.
        const bool identified = r.version == 3 || (r.version == 2 && s.place);
        const bool hashed = r.version == 3 && s.place;
        if (f.size() != 3u + (identified ? 5 : 0) + (hashed ? 1 : 0) || !decode(f[1], s.from) || !decode(f[2], s.to))
            return false;
        FileIdentity& id = s.id;
        if (identified && !(number(f[3], id.device) && number(f[4], id.inode) && number(f[5], id.size) &&
                            number(f[6], id.mtime_seconds) && number(f[7], id.mtime_nanoseconds)))
            return false;
        if (hashed && !read_hash(f[8], s.hash)) return false;
        // The names this layer makes itself have their own forms, and the
        // user's files never have one of them.
        const std::string& mine = s.place ? s.from : s.to;
        const long name_pid = s.place ? name_owner(mine, ".qv-", ".tmp") : name_owner(mine, kParkPrefix, "");
        if (name_pid < 0 || (owner >= 0 && name_pid != owner) || own_form(s.place ? s.to : s.from)) return false;
        owner = name_pid;
        own.push_back(mine);
        r.steps.push_back(std::move(s));
    }
    if (r.version >= 2 && pid != owner) return false;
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
    // Whether the file under `name` is the copy the step made: its identity
    // and its bytes.
    bool holds_copy(const Step& s, const std::string& name) const {
        FileIdentity id;
        ContentHash hash;
        return identify_content(folder + name, id, hash, &s.id) && hash == s.hash;
    }
    // Whether the parked name is still the one the step parked.
    bool holds_parked(const Step& s) const {
        FileIdentity id;
        return name_identity(folder + s.to, id) && id == s.id;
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
    // taken (or always, without `own_name`); nothing to do when nothing is
    // parked there.
    bool put_back(const std::string& parked, const std::string& name, bool own_name = true) {
        if (!has(parked)) return true;
        if (rename_beside(folder + parked, folder, name, own_name).empty()) return false;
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
// (`settling`) removes a parked name, as the change itself does, only while
// it is the one parked (a link or a file with other names as well): anything
// else under it comes back instead.
bool finish(Pass& p, const Record& r, bool settling) {
    if (!r.made) {
        p.sync();  // the renames on the disk before anything parked is let go
        if (!p.mark("made")) return false;
    }
    for (const Step& s : r.steps) {
        if (s.place) continue;
        const bool keep = settling && p.has(s.to) && !p.holds_parked(s);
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

// An earlier version's record proves no copy (its copies have no hashes):
// its parked files come back, and nothing but the record is removed.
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

// The fields of each line of a record's text, read loosely: also of a record
// that does not parse.
std::vector<std::vector<std::string_view>> loose_lines(std::string_view text) {
    std::vector<std::vector<std::string_view>> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        std::vector<std::string_view>& fields = lines.emplace_back();
        while (!line.empty()) {
            const size_t blank = std::min(line.find(' '), line.size());
            if (blank > 0) fields.push_back(line.substr(0, blank));
            line.remove_prefix(std::min(blank + 1, line.size()));
        }
    }
    return lines;
}

// The records of `folder` that can be read (plain files of the folder, not
// too large), by name, with their text.
std::vector<std::pair<std::string, std::string>> record_texts(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> records;
    std::vector<std::string> names;
    if (!regular_file_names(folder, names)) return records;
    for (std::string& name : names) {
        std::string text;
        if (name_owner(name, kRecordPrefix, "") >= 0 && read_plain_file(folder + name, kMaxRecordBytes, text))
            records.emplace_back(std::move(name), std::move(text));
    }
    return records;
}

// A record as found by a start: how it was read, and what became of it.
struct Found {
    std::string name;
    long owner = -1;      // the process of its name
    uint64_t number = 0;  // the number of its name
    Record r;
    bool whole = false;  // it parses
    // (name, parked name) of each of its park lines, also when it does not parse.
    std::vector<std::pair<std::string, std::string>> parks;
    bool left = true;  // not settled nor tried, and its process not running
};

// Whether no running process owns what record `f` parked as `parked`.
bool owner_gone(const Found& f, const std::string& parked) {
    if (!process_gone(f.owner)) {
        // Its name's number is another process's now: only its own start can tell.
        if (!f.whole || f.r.process.pid != f.owner) return false;
    }
    return f.whole ? process_gone(f.r.process) : process_gone(name_owner(parked, kParkPrefix, ""));
}

// The files parked under the names of records left unsettled (they name a
// file that another record names, or do not parse) come back beside the names
// they were parked from, once no running process can own them. The record of
// the lowest number names such a file; the records stay.
void bring_back_left(Pass& p, const std::vector<Found>& records) {
    struct Parked {
        std::string name;
        bool owned = false;
    };
    std::map<std::string, Parked> parked;
    for (const Found& f : records)
        for (const auto& [name, at] : f.parks) {
            Parked& left = parked[at];
            if (left.name.empty()) left.name = name;
            if (!f.left || !owner_gone(f, at)) left.owned = true;
        }
    for (const auto& [at, left] : parked) {
        struct stat st;
        if (left.owned || ::lstat((p.folder + at).c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            continue;
        p.put_back(at, left.name, false);
    }
}

}  // namespace

FolderChange::FolderChange(std::string folder) : folder_(std::move(folder)) {}

FolderChange::~FolderChange() {
    if (started_) return;
    for (const std::string& copy : copies_) ::unlink((folder_ + copy).c_str());
}

bool FolderChange::taken(const std::string& name) {
    if (!records_read_) {
        // Every parked and temporary name any record here names, also one
        // that cannot be settled: a change that took one could not be told
        // apart from the record's.
        records_read_ = true;
        for (const auto& [record, text] : record_texts(folder_))
            for (const auto& fields : loose_lines(text))
                for (const std::string_view field : fields) {
                    std::string decoded;
                    if (decode(field, decoded) && own_form(decoded)) named_by_records_.insert(decoded);
                }
    }
    return named_by_records_.count(name) > 0;
}

std::string FolderChange::fresh_name(const char* prefix) {
    static unsigned counter = 0;
    for (;;) {
        std::string name = prefix + std::to_string(long(::getpid())) + "-" + std::to_string(++counter);
        if (!exists(folder_ + name) && !taken(name)) return name;
    }
}

void FolderChange::park(const std::string& name) { steps_.push_back({false, name, fresh_name(kParkPrefix), {}, {}}); }

bool FolderChange::copy_in(const std::string& source, const std::string& name) {
    std::string temp;
    do temp = temp_path_in(folder_);
    while (taken(base_name(temp)));
    if (!copy_file_atomic(source, temp, kMaxCopyBytes)) return false;
    Step s{true, base_name(temp), name, {}, {}};
    if (!identify_content(temp, s.id, s.hash)) {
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
    // Each name to park as it is now, a link as the link: what a start may remove.
    for (Step& s : steps_)
        if (!s.place) name_identity(folder_ + s.from, s.id);
    Pass p{folder_, fresh_name(kRecordPrefix)};
    if (!write_file_atomic_as(folder_ + p.record, folder_change_record(own_start(), steps_))) {
        const int e = errno;
        for (const std::string& copy : copies_) ::unlink((folder_ + copy).c_str());
        errno = e;
        return false;
    }
    p.done();
    Record r;
    r.version = kVersion;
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
    std::string text = std::string(kHeaders[kVersion - 1]) + "\nprocess " + std::to_string(process.pid);
    if (process.known) text += " " + std::to_string(process.ticks) + " " + encode(process.boot);
    text += "\n";
    for (const Step& s : steps) {
        const FileIdentity& id = s.id;
        text += (s.place ? "place " : "park ") + encode(s.from) + " " + encode(s.to) + " " +
                std::to_string(id.device) + " " + std::to_string(id.inode) + " " + std::to_string(id.size) + " " +
                std::to_string(id.mtime_seconds) + " " + std::to_string(id.mtime_nanoseconds);
        if (s.place) text += " " + hash_text(s.hash);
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
    std::vector<Found> records;
    std::map<std::string, int> claims;  // how many records name each parked or temporary name
    for (auto& [name, text] : record_texts(folder)) {
        Found f;
        f.name = std::move(name);
        f.owner = name_owner(f.name, kRecordPrefix, "");
        decimal_number(std::string_view(f.name).substr(f.name.find('-', std::strlen(kRecordPrefix)) + 1), f.number);
        f.whole = parse_record(text, f.r);
        if (f.whole) {
            for (const Step& s : f.r.steps) {
                ++claims[s.place ? s.from : s.to];
                if (!s.place) f.parks.emplace_back(s.from, s.to);
            }
        } else {
            for (const auto& fields : loose_lines(text)) {
                std::string name_from, parked;
                if (fields.size() >= 3 && fields[0] == "park" && decode(fields[1], name_from) && !own_form(name_from) &&
                    decode(fields[2], parked) && name_owner(parked, kParkPrefix, "") >= 0)
                    f.parks.emplace_back(name_from, parked);
            }
        }
        records.push_back(std::move(f));
    }
    std::sort(records.begin(), records.end(),
              [](const Found& a, const Found& b) { return std::tie(a.owner, a.number) < std::tie(b.owner, b.number); });
    Pass p{folder, ""};
    int settled = 0;
    for (Found& f : records) {
        if (!f.whole || f.r.process.pid != f.owner) continue;
        if (!process_gone(f.r.process)) {
            f.left = false;
            continue;
        }
        // A file another record names too is not provably this one's.
        if (std::any_of(f.r.steps.begin(), f.r.steps.end(),
                        [&](const Step& s) { return claims[s.place ? s.from : s.to] > 1; }))
            continue;
        f.left = false;
        p.record = f.name;
        const bool ok = f.r.version < kVersion ? settle_earlier(p, f.r)
                        : was_made(p, f.r)      ? finish(p, f.r, true)
                                                : take_back(p, f.r);
        if (ok) ++settled;
    }
    bring_back_left(p, records);
    return settled;
}

void set_folder_change_hook(FolderChangeHook hook) { g_hook = hook; }

}  // namespace plat
