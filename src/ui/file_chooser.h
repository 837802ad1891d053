// The program's file choosers: the open form of the in-window chooser for the
// program's file kinds, and the chooser colours of the program's look.
#pragma once
#include <string>

#include "platform/chooser.h"

// The longest full path the import takes; a longer choice counts as a cancel.
inline constexpr size_t kOpenPathMax = 2046;

// Lets the user pick an existing file anywhere: kind "DAT" data files
// ("Quorvane PFC map file importer", "PFC files (*.dat)"), any other kind
// datalogs ("*.txt"). The full path of the chosen file, or "" on cancel. The
// current folder is the same afterwards.
std::string choose_file_to_open(const std::string& kind);

// The chooser's colours taken from the palette.
plat::ChooserStyle program_chooser_style();
