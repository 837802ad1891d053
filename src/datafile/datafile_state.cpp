/*
 * Holds the global data file image and the tables that map each record slot to its two-character
 * id and its expected line length. Slot 0 is empty in both tables, so record_slot_of can return 0
 * to mean that no record matched.
 */
#include "datafile/datafile_state.h"

DataFileState g_datafile;

const std::array<const char*, 62> record_id_table = {
    "",
    "76", "77", "78", "79", "81", "82", "83", "84", "86", "87", "88", "89",
    "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7",
    "8A", "B8", "9D", "8E", "D6", "AB", "7D", "A8", "A9", "AA",
    "8F", "90", "B9", "91", "7C", "93", "94", "BA", "CB", "BC",
    "7E", "7F", "98", "96", "9A", "BB", "97", "9C", "9B", "9E",
    "8D", "92", "9F", "7B", "AC", "DD", "AD", "F3", "F4", "F5",
    "TT"};

const std::array<int, 61> record_size_table = {
    0,
    202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202,
    202, 202, 202, 202, 202, 202, 202, 202,
    162, 30, 10, 26, 172, 24, 20, 10, 10, 8,
    30, 14, 26, 18, 20, 52, 20, 26, 216, 42,
    14, 8, 10, 10, 14, 18, 6, 14, 14, 14,
    50, 26, 26, 14, 22, 162, 18, 18, 4, 12};

// Only the first two characters of each table id are compared. Any id that is not exactly two
// characters long gives 0.
int record_slot_of(const std::string& id) {
    if (id.size() != 2) return 0;
    for (int i = 1; i <= kRecordCount; ++i)
        if (id[0] == record_id_table[i][0] && id[1] == record_id_table[i][1]) return i;
    return 0;
}
