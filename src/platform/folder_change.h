// A change of several files of one folder that is made whole or not at all,
// also when the process is killed in the middle of it, or killed again while
// a later start settles it.
//
// Files the change replaces or removes are parked first (renamed to a short
// name of their own, ".qv-park-<pid>-<n>"); new files are copied beside them
// under temporary names and then renamed into place, never over anything.
// Before the first rename, a record of every rename (".qv-change-<pid>-<n>")
// is written whole into the folder. It names its process by number, start and
// boot (see ProcessStart), each name it parks by that name's own identity (a
// link as itself), and each copy by its identity (see FileIdentity) and the
// XXH3-128 hash of its bytes, both taken when the copy was made. Before each
// rename a mark saying that it begins is added to the record and flushed.
// Once the last rename is done the mark "made" is added; only then are the
// parked files removed, and the record last. The next start
// (finish_folder_changes) reads the record of a process that is gone (its
// number free, or now a process's that started at another time or in another
// boot) and finishes the change when it was made or its last rename was done,
// else takes it back.
//
// The record, one line each, names written with every byte outside "!".."~"
// and "%" as "%XX":
//     Quorvane folder change 3
//     process <pid> <start in clock ticks since the boot> <boot id>
//     park <name> <parked name> <device> <inode> <size> <mtime s> <mtime ns>
//     place <temporary name> <name> <device> <inode> <size> <mtime s> <mtime ns> <hash>
//     end
//     rename <k>          (k = 1, 2, ...: the k-th rename begins)
//     made
// The process line has its number alone where the system does not tell its
// start; the hash is 32 hexadecimal digits. The renames run in the order of
// the lines: all parks, then all places.
//
// Taking back removes a new file only while the file under its name is still
// the copy the record names: a regular file of that identity, with no other
// name, whose bytes have that hash. Any other file stays where it is, and a
// file the change parked comes back beside it under a recovered name
// ("Car-recovered.dat"). Finishing removes a parked name only while it is
// still the one parked, by its identity: a link or a file with other names
// too, as an uninterrupted change removes them; anything else under a parked
// name comes back. A removed link or name never reaches the file it names.
// A record is read only when it is a plain file of the folder (no link, no
// other name), and acted on only when its parked and temporary names are its
// own process's and no other record names them. The files parked under names
// of records that cannot be acted on (they name the same file, or do not
// parse) come back under recovered names once no running process owns them;
// the records stay, and no later change takes a name that a record names.
// A record of an earlier version ("Quorvane folder change 1", or 2: no
// hashes) proves no copy: a start puts its parked files back, under their own
// names where free, and removes nothing but the record.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace plat {

// The XXH3-128 hash of a file's bytes.
struct ContentHash {
    uint64_t high = 0, low = 0;
    bool operator==(const ContentHash&) const = default;
};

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
        // A new file's: the copy made under its temporary name; a parked
        // name's: that name itself (a link as the link).
        FileIdentity id;
        ContentHash hash;  // a new file's: its copy's bytes
        bool operator==(const Step&) const = default;
    };

private:
    // A name of this process for a file of the change that nothing in the
    // folder has yet and no record there names.
    std::string fresh_name(const char* prefix);
    bool taken(const std::string& name);

    std::string folder_, failed_;
    std::vector<Step> steps_;
    std::vector<std::string> copies_;
    bool started_ = false;
    bool records_read_ = false;
    std::set<std::string> named_by_records_;
};

// The record's text for these steps of `process`, and the steps and process
// of a record's text, of any version (false when the text is not a whole
// record of this form, names a file outside the folder, names one of this
// layer's own files as a file of the user's, or parked and temporary names
// that are not all of the record's process and all different). Marks below
// "end" are read past.
std::string folder_change_record(const ProcessStart& process, const std::vector<FolderChange::Step>& steps);
bool read_folder_change_record(const std::string& text, std::vector<FolderChange::Step>& steps,
                               ProcessStart* process = nullptr);

// Takes back, or finishes, every change in `folder` whose process is gone (see
// process_gone), and removes its record; then brings back the files parked
// under names of records that cannot be settled. Returns how many changes
// were settled.
int finish_folder_changes(const std::string& folder);

// Tests: called after each step that changes the folder, counted from 1 in
// each make() (the record written, then every mark and every rename, the mark
// "made", every removal of a parked file and the removal of the record) and
// in each finish_folder_changes() (every mark, rename and removal, and every
// parked file brought back), so that a
// test can stop it there as a kill would. nullptr: none.
using FolderChangeHook = void (*)(int step);
void set_folder_change_hook(FolderChangeHook hook);

}  // namespace plat
