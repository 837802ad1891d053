#include "platform/folder_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

void step_done(int& step) {
    ++step;
    if (g_hook) g_hook(step);
}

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

// A step that is done: its file moved from `from` to `to`.
bool done(const std::string& folder, const Step& s) { return !exists(folder + s.from) && exists(folder + s.to); }

// Takes back every done step, the last first, and removes the copies not
// placed; true when everything is as it was before the change.
bool take_back(const std::string& folder, const std::vector<Step>& steps) {
    bool ok = true;
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
        if (!done(folder, *s)) continue;
        if (s->place) ok = ::unlink((folder + s->to).c_str()) == 0 && ok;
        else ok = rename_no_replace(folder + s->to, folder + s->from) && ok;
    }
    for (const Step& s : steps)
        if (s.place && exists(folder + s.from)) ok = ::unlink((folder + s.from).c_str()) == 0 && ok;
    return ok;
}

// The change as made: its parked files and its record removed.
void finish(const std::string& folder, const std::vector<Step>& steps, const std::string& record, int* step) {
    for (const Step& s : steps) {
        if (s.place) continue;
        ::unlink((folder + s.to).c_str());
        if (step) step_done(*step);
    }
    ::unlink((folder + record).c_str());
    if (step) step_done(*step);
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
    const std::string record = fresh_name(folder_, kRecordPrefix);
    if (!write_file_atomic_as(folder_ + record, folder_change_record(steps_))) {
        take_back(folder_, steps_);
        return false;
    }
    int step = 0;
    step_done(step);
    for (const Step& s : steps_) {
        const std::string from = folder_ + s.from, to = folder_ + s.to;
        bool ok = true;
        if (!s.place) {
            // Only a regular file is parked (a link by what it points at).
            struct stat st;
            ok = ::stat(from.c_str(), &st) == 0;
            if (ok && !S_ISREG(st.st_mode)) {
                ok = false;
                errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            }
        }
        if (ok) ok = rename_no_replace(from, to);
        if (!ok) {
            const int e = errno;
            failed_ = s.place ? s.to : s.from;
            if (take_back(folder_, steps_)) ::unlink((folder_ + record).c_str());
            errno = e;
            return false;
        }
        step_done(step);
    }
    // The renames on the disk before anything parked is let go.
    sync_path(folder_.empty() ? "." : folder_);
    finish(folder_, steps_, record, &step);
    return true;
}

std::string folder_change_record(const std::vector<Step>& steps) {
    std::string text = std::string(kHeader) + "\n";
    for (const Step& s : steps) text += (s.place ? "place " : "park ") + encode(s.from) + " " + encode(s.to) + "\n";
    return text + "end\n";
}

bool read_folder_change_record(const std::string& text, std::vector<Step>& steps) {
    steps.clear();
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        if (end == std::string_view::npos) return false;  // every line ends
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    if (lines.size() < 3 || lines.front() != kHeader || lines.back() != "end") return false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::string_view line = lines[i];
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
        // The names this layer makes itself have their own forms.
        const std::string& own = s.place ? s.from : s.to;
        if (s.place ? name_owner(own, ".qv-", ".tmp") < 0 : name_owner(own, kParkPrefix, "") < 0) return false;
        steps.push_back(std::move(s));
    }
    return true;
}

int finish_folder_changes(const std::string& folder) {
    std::vector<std::string> names;
    if (!regular_file_names(folder, names)) return 0;
    std::sort(names.begin(), names.end());
    int settled = 0;
    for (const std::string& record : names) {
        const long pid = name_owner(record, kRecordPrefix, "");
        if (pid < 0 || !process_gone(pid)) continue;
        std::string text;
        std::vector<Step> steps;
        if (!read_regular_file(folder + record, kMaxRecordBytes, text) || !read_folder_change_record(text, steps))
            continue;
        // Made once its last rename is done; a parked file's own name is then
        // gone, whether or not the parked file was removed yet.
        const Step& last = steps.back();
        const bool made = !exists(folder + last.from) && (!last.place || exists(folder + last.to));
        if (made) {
            finish(folder, steps, record, nullptr);
        } else {
            if (!take_back(folder, steps)) continue;
            ::unlink((folder + record).c_str());
        }
        ++settled;
    }
    return settled;
}

void set_folder_change_hook(FolderChangeHook hook) { g_hook = hook; }

}  // namespace plat
