/*
 * Sorts a folder's file names into datalogs and data files keyed by their lower-case name without
 * its ending, then answers which datalog a data file has and how many data files a datalog belongs
 * to. A DatalogPairing is built once from one reading of the folder, such as data_folder_names
 * gives, and is only queried after that. owners_of is built on datalog_of, so it counts exactly
 * the data files for which datalog_of picks the given name. recover_parked_files reads the folder
 * itself and uses parked_name to parse each entry.
 */
#include "shell/data_folder.h"

#include <algorithm>

#include "platform/files.h"

namespace {

constexpr const char* kParkPrefix = ".qv-park-";

// True only when the name is longer than the ending, so a bare ".txt" is neither a datalog nor a
// data file; "a.TXT" matches ".txt" because the tail is compared without regard to case.
bool ends_with_nocase(const std::string& name, std::string_view ending) {
    return name.size() > ending.size() &&
           plat::starts_with_nocase(std::string_view(name).substr(name.size() - ending.size()), ending);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = plat::ascii_lower(c);
    return out;
}

// Drops the last four characters; callers pass only names that end in a four-character ending or
// that are checked to be at least four long.
std::string stem(const std::string& name) { return name.substr(0, name.size() - 4); }

}  // namespace

DatalogPairing::DatalogPairing(const std::vector<std::string>& folder_names) {
    for (const std::string& name : folder_names) {
        if (ends_with_nocase(name, ".txt")) logs_[lower(stem(name))].push_back(name);
        else if (ends_with_nocase(name, ".dat")) data_files_[lower(stem(name))].push_back(name);
    }
    // The byte order set here is what lets datalog_of take the first allowed datalog as it walks
    // the list.
    for (auto& [key, logs] : logs_) std::sort(logs.begin(), logs.end());
}

std::string DatalogPairing::datalog_of(const std::string& data_name) const {
    if (data_name.size() < 4) return {};
    const std::string base = stem(data_name), key = lower(base);
    const auto logs = logs_.find(key);
    if (logs == logs_.end()) return {};
    const auto twins = data_files_.find(key);
    // True when another data file has the same key but a different spelling, a case twin: with
    // "Car.dat" and "CAR.dat", only "Car.txt" may pair with "Car.dat", never "car.txt".
    const bool exact_only = twins != data_files_.end() &&
                            std::any_of(twins->second.begin(), twins->second.end(),
                                        [&](const std::string& d) { return stem(d) != base; });
    const std::string exact = base + ".txt";
    std::string found;
    for (const std::string& log : logs->second) {
        // The exact spelling wins even when a datalog spelled with other case sorts before it.
        if (log == exact) return log;
        if (found.empty() && (!exact_only || stem(log) == base)) found = log;
    }
    return found;
}

// With "Car.dat" and "CAR.dat" and only "car.txt", each twin asks for its exact spelling, so
// "car.txt" has 0 owners.
int DatalogPairing::owners_of(const std::string& log_name) const {
    if (log_name.size() < 4) return 0;
    const auto data = data_files_.find(lower(stem(log_name)));
    if (data == data_files_.end()) return 0;
    return int(std::count_if(data->second.begin(), data->second.end(),
                             [&](const std::string& d) { return datalog_of(d) == log_name; }));
}

std::vector<std::string> data_folder_names(const std::string& folder) {
    std::vector<std::string> names;
    // A reading that fails gives no names at all, never a partial list.
    if (!plat::regular_file_names(folder, names)) names.clear();
    return names;
}

// Parses prefix, then "<digits>-<digits>-<name>": each number has 1 to 10 digits and must be
// followed by a dash. For the prefix plus "123-4-run.txt" it returns "run.txt" with pid 123; a
// name that is empty, "." or ".." gives "".
std::string parked_name(const std::string& parked, long* pid) {
    const size_t slash = parked.rfind('/');
    std::string_view name = std::string_view(parked).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string_view prefix = kParkPrefix;
    if (name.substr(0, prefix.size()) != prefix) return {};
    name.remove_prefix(prefix.size());
    long number = 0;
    // "<pid>-<n>-": two numbers, each ended by a dash.
    for (int field = 0; field < 2; ++field) {
        size_t digits = 0;
        long value = 0;
        while (digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9')
            value = value * 10 + (name[digits++] - '0');
        if (digits == 0 || digits >= name.size() || name[digits] != '-') return {};
        if (field == 0) number = value;
        name.remove_prefix(digits + 1);
    }
    if (name.empty() || name == "." || name == "..") return {};
    if (pid) *pid = number;
    return std::string(name);
}

std::vector<std::string> recover_parked_files(const std::string& folder) {
    std::vector<std::string> names, restored;
    if (!plat::regular_file_names(folder, names)) return restored;
    // Sorting fixes the order in which entries are tried, so when several parked files carry the
    // same name, the first in byte order is the one that can take the plain name.
    std::sort(names.begin(), names.end());
    for (const std::string& parked : names) {
        long pid = 0;
        const std::string name = parked_name(parked, &pid);
        // Skips names that are not parked files and files whose parking process is not reported
        // gone.
        if (name.empty() || !plat::process_gone(pid)) continue;
        // The path is joined by plain concatenation, so `folder` must end in a separator.
        const std::string target = plat::rename_beside(folder + parked, folder, name);
        if (!target.empty()) restored.push_back(target);
    }
    return restored;
}
