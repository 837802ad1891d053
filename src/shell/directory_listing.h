// Directory listing: the names that match a file pattern, handed out one per
// call in ascending name order.
#pragma once
#include <string>
#include <vector>

// The listing file, written in the working folder and deleted by every listing.
inline constexpr const char* kListingFileName = "DIR$INF0.INF";
inline constexpr int kListingMaxNames = 999;

// A pattern (not empty) starts a new listing and returns its first name, or ""
// when nothing matched; it sets listing_count. The empty text returns the next
// name, then "" on every further call. File errors raise the program's error.
std::string list_directory(const std::string& pattern);

// A pattern such as ".\DATFILES\*.dat" taken apart: its folder ("." for the
// working folder) and the mask the names must match.
struct ListingPattern {
    std::string folder, mask;
};
ListingPattern split_listing_pattern(const std::string& pattern);
// The regular files of a folder, read once. A folder that does not exist has
// none; one that cannot be read to its end raises the program's error.
std::vector<std::string> read_listing_folder(const std::string& folder);

// Writes the listing file for a pattern: the regular files of the pattern's
// folder whose names match it (without regard to case), bare names, one per
// line ending CR LF, in descending name order without regard to case. A folder
// that does not exist gives an empty file. A write that fails or comes out
// short raises the program's error (a full disk 61, a folder that may not be
// written 70) and leaves no listing file.
void write_listing_file(const std::string& pattern);
// The same from a reading of the pattern's folder already made.
void write_listing_file(const ListingPattern& pattern, const std::vector<std::string>& folder_names);

// Reads the listing file into the store (at most 999 names), deletes it and
// returns the last name read; sets listing_count. A read that fails or comes
// out shorter than the file raises the program's error.
std::string take_listing_file();

// A new listing from a reading of the pattern's folder already made: as
// list_directory with a pattern.
std::string list_folder_names(const ListingPattern& pattern, const std::vector<std::string>& folder_names);

