#!/usr/bin/env bash
# Sets up, builds (warnings are errors) and runs every test; then builds the
# unit tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-asan and runs them there, the tweak sweep on a seeded sample of its
# corpus. That build does not turn warnings into errors: GCC warns falsely
# about instrumented code (maybe-uninitialized).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh -DQV_WERROR=ON
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)" --target qv_tests
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 600 -L unit
