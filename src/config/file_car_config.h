// The car configuration a data file carries in record AD: taken into the
// car's setup when a file is read, coded into the cells the writer stores, and
// the correction the setup gets whenever the file is decoded.
#pragma once
#include <string>
#include <string_view>

#include "config/config_state.h"
#include "datafile/datafile.h"

// The cells of record AD for a setup (bit sums, without the 48 they are coded from).
CarConfigCells car_config_cells(const CarConfig& c);
// The setup of cells read from a file (the other fields left as they are).
void apply_car_config_cells(const CarConfigCells& cells, CarConfig& c);

// After a file was read: the setup the file carries, when it carries one
// ("User data"), and the FC3S model of a 13B1 unit; then the correction below.
void take_file_car_config();
// A setup taken from the file that claims ignition type 3 with a leading-coil
// dwell below 21 degrees in row 4 is type 2 (after every decode of the file).
void correct_file_ignition_type();
void correct_file_ignition_type(ConfigState& g, const DataFileState& d);  // the same on `g` and `d`
// The loaded file decoded again, with that correction.
void decode_loaded_file();

// Reading a data file as the selector does: the reader, then the setup it
// carries. True when the file was accepted.
bool open_data_file_bytes(std::string_view bytes);
bool open_data_file();
