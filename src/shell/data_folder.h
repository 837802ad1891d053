// The data folder's pairs and parked files. A datalog "<name>.txt" belongs to
// the data file "<name>.dat" (endings in any case), the names matched without
// regard to case; where two data files differ only in the case of their names,
// each pairs only with the datalog of exactly its own spelling. The listing,
// Load, Delete and the import all ask this one rule, so that no action on one
// file touches another file's datalog. The same holds for every name made from
// a data file's name (its export "~name.dat", its autotuned "+name-Auto.dat",
// see written_file_name): beside a case twin each keeps exactly its own spelling.
//
// An import or a delete changes its files as one FolderChange (see
// platform/folder_change.h), which the start-up finishes or takes back after a
// kill. Earlier versions parked a datalog as ".qv-park-<pid>-<n>-<name>"; the
// start-up still puts such a leftover back.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

class DatalogPairing {
public:
    // `folder_names`: the regular files of one folder, read once.
    explicit DatalogPairing(const std::vector<std::string>& folder_names);
    // The datalog of the data file `data_name`, "" when it has none: the exact
    // spelling "<name>.txt" when it is there, else the first in byte order of
    // those the rule allows.
    std::string datalog_of(const std::string& data_name) const;
    // How many data files of the folder the datalog `log_name` belongs to.
    int owners_of(const std::string& log_name) const;

private:
    // By the lower-case name without its ending: datalogs in byte order, data files.
    std::unordered_map<std::string, std::vector<std::string>> logs_, data_files_;
};

// The regular files of `folder` ("DATFILES/"), read once; none when it cannot be read.
std::vector<std::string> data_folder_names(const std::string& folder);

// The name a datalog parked by an earlier version carries ("" for a name that
// is not such a parked file's), and the process that parked it in `pid`.
std::string parked_name(const std::string& parked, long* pid = nullptr);
// Puts back every file in `folder` parked by a process that is gone: under its
// own name, or beside it when that is taken (see plat::rename_beside:
// "<name>-recovered.txt", then "-recovered-2" and on). Returns the names it was
// put back under.
std::vector<std::string> recover_parked_files(const std::string& folder);
