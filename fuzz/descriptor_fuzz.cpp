// Fuzz target for the update's version descriptor (updates.txt): its first
// field, the version read from it and the version text the update panel shows.
//
// fuzz/build_fuzzer.sh descriptor builds it with libFuzzer (clang) and runs
// it; linked with fuzz/replay_main.cpp it replays corpus files.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "update/update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> field = descriptor_first_field(bytes);
    // Only a descriptor without a single byte is unusable.
    if (field.has_value() == bytes.empty()) std::abort();
    if (!field) return 0;
    if (field->size() > bytes.size() || bytes.find(*field) == std::string_view::npos) std::abort();
    // A field ends at its line: no line end unless it was quoted.
    const size_t start = bytes.find_first_not_of(" \t");
    const bool quoted = start != std::string_view::npos && bytes[start] == '"';
    if (!quoted && field->find_first_of("\r\n,") != std::string::npos) std::abort();
    if (quoted && field->find('"') != std::string::npos) std::abort();

    const std::optional<float> version = descriptor_version(*field);
    if (field->size() < 12 && version) std::abort();
    // A version is two digits, a point and a digit, or none at all.
    if (!version) return 0;
    if (!std::isfinite(*version) || *version < 0 || *version > 99.95f) std::abort();
    if (update_version_text(*version).size() != 4) std::abort();
    return 0;
}
