// The main loop's writes of the data file: what the writer gets of the pages,
// the car configuration and the autotune, and the flags it cleared taken back
// by their owners once the file is written.
#pragma once
#include <string>

#include "datafile/datafile.h"
#include "pages/export_requests.h"

// What a successful write left of the requests, back into the pages', the car
// configuration's and the autotune's state.
void take_writer_requests(const WriterRequests& after);

// Writes the loaded state under its output name; true when it was written.
bool write_loaded_file();
// The export of the data file: the fuel map certified after a good autotune
// (score 85 or more over more than 6 cells), the file written and decoded
// again, and the message. On a failed write the message says so and nothing
// changes. The tweak log before and the fresh start after are the caller's.
bool export_tuned_file(double afr_tune_score, int certification_cell_count, std::string& message_text);
// Before a write of the loaded state under its output name (an export, or
// the scan end's write of a changed configuration): when it would replace an
// existing file of another spelling, asks "<name> already exists. Replace it?
// (Y/N)". False when the answer is other than Y; the message then says that
// nothing was written, and the caller writes nothing.
bool replacing_agreed(std::string& message_text);
