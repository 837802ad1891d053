// Directory listing: the names that match a file pattern, handed out one per
// call in ascending name order.
#pragma once
#include <string>

// The listing file, written in the working folder and deleted by every listing.
inline constexpr const char* kListingFileName = "DIR$INF0.INF";
inline constexpr int kListingMaxNames = 999;

// A pattern (not empty) starts a new listing and returns its first name, or ""
// when nothing matched; it sets listing_count. The empty text returns the next
// name, then "" on every further call. File errors raise the program's error.
std::string list_directory(const std::string& pattern);

// Writes the listing file for a pattern such as ".\DATFILES\*.dat": the regular
// files of the pattern's folder whose names match it (without regard to case),
// bare names, one per line ending CR LF, in descending name order without
// regard to case. A folder that does not exist gives an empty file.
void write_listing_file(const std::string& pattern);

// Reads the listing file into the store (at most 999 names), deletes it and
// returns the last name read; sets listing_count.
std::string take_listing_file();

