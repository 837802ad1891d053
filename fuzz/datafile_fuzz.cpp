// Fuzz target for the data-file reader, decoders and encoder.
//
// fuzz/build_fuzzer.sh builds it with libFuzzer (clang) and runs it; linked
// with fuzz/replay_main.cpp it replays corpus files (CTest runs that under the
// sanitizers).
#include <cstddef>
#include <cstdint>

#include "datafile/datafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return datafile_fuzz_one(data, size);
}
