// Fuzz target for the datalog reader, binning and verdict, with the field
// reader checked against the text-to-number rule.
//
// Built with libFuzzer by fuzz/build_fuzzer.sh; CTest replays its corpus through
// fuzz/replay_main.cpp under the sanitizers.
#include <cstddef>
#include <cstdint>

#include "datalog/datalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return datalog_fuzz_one(data, size);
}
