// The save-as chooser of the copy-file key: where a copy of the loaded data
// file goes.
#pragma once
#include <string>

// Save form of the in-window chooser: "Quorvane PFC file cloner", filter
// "PFC files (*.dat)", starting in the working folder with `default_name`
// proposed and "dat" as the default extension. A new name is accepted; an
// existing file is replaced only after "(Y/N)". The full path, or "" when
// nothing was chosen. Copies nothing; the current folder is unchanged.
std::string choose_save_path(const std::string& default_name);
