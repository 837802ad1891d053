// A change of several files of one folder that is made whole or not at all,
// also when the process is killed in the middle of it.
//
// Files the change replaces or removes are parked first (renamed to a short
// name of their own, ".qv-park-<pid>-<n>"); new files are copied beside them
// under temporary names and then renamed into place, never over anything.
// Before the first rename, a record of every rename (".qv-change-<pid>-<n>")
// is written whole into the folder. The change is made once its last rename
// is done: the parked files are then removed, and the record last. The next
// start (finish_folder_changes) reads the record of a process that is gone
// and takes the change back, or finishes it when its last rename was done.
//
// The record, one line each, names written with every byte outside "!".."~"
// and "%" as "%XX":
//     Quorvane folder change 1
//     park <name> <parked name>
//     place <temporary name> <name>
//     end
// The renames run in the order of the lines: all parks, then all places.
#pragma once
#include <string>
#include <vector>

namespace plat {

class FolderChange {
public:
    // `folder`: a path prefix ending in "/" ("DATFILES/").
    explicit FolderChange(std::string folder);
    // Leaves the copies made but not placed when make() never started.
    ~FolderChange();
    FolderChange(const FolderChange&) = delete;
    FolderChange& operator=(const FolderChange&) = delete;

    // The regular file `name` of the folder is removed by the change (a new
    // file may take its name).
    void park(const std::string& name);
    // Copies the file at `source` into the folder under a temporary name now,
    // to be placed under `name` by the change. False (errno set) when the copy fails.
    bool copy_in(const std::string& source, const std::string& name);
    // Makes the change. False when a step failed: everything is then back as
    // it was (or, when even that failed, left with its record for the next
    // start), and failed_name() names the file of the step that failed (""
    // when the record could not be written).
    bool make();
    const std::string& failed_name() const { return failed_; }

    struct Step {
        bool place = false;  // a new file placed; else a file parked
        std::string from, to;
        bool operator==(const Step&) const = default;
    };

private:
    std::string folder_, failed_;
    std::vector<Step> steps_;
    std::vector<std::string> copies_;
    bool started_ = false;
};

// The record's text for these steps, and the steps of a record's text (false
// when the text is not a whole record of this form or names a file outside
// the folder).
std::string folder_change_record(const std::vector<FolderChange::Step>& steps);
bool read_folder_change_record(const std::string& text, std::vector<FolderChange::Step>& steps);

// Takes back, or finishes, every change in `folder` whose process is gone (see
// process_gone), and removes its record. Returns how many were settled.
int finish_folder_changes(const std::string& folder);

// Tests: called after each step of make() (1: the record written, then every
// rename, every removal of a parked file, and the removal of the record), so
// that a test can stop the change there as a kill would. nullptr: none.
using FolderChangeHook = void (*)(int step);
void set_folder_change_hook(FolderChangeHook hook);

}  // namespace plat
