#!/usr/bin/env bash
# Builds the data-file fuzzer with clang's libFuzzer and runs it for the given
# number of seconds (default 600) on a copy of the corpus. Crashes land in
# fuzz/artifacts/; add each one to fuzz/corpus/datafile/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
out=build-fuzz
mkdir -p "$out/corpus" fuzz/artifacts
cp -n fuzz/corpus/datafile/* "$out/corpus/" 2>/dev/null || true
mapfile -t sources < <(find src -name '*.cpp' ! -path 'src/main.cpp' | sort)
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc -isystem /usr/include/stb $(pkg-config --cflags glut glew freetype2 openal speexdsp x11 xrandr libcurl) \
  fuzz/datafile_fuzz.cpp "${sources[@]}" -o "$out/datafile_fuzz" \
  $(pkg-config --libs glut glew gl freetype2 openal speexdsp x11 xrandr libcurl) -lpthread
"$out/datafile_fuzz" -max_len=12000 -max_total_time="$seconds" \
  -artifact_prefix=fuzz/artifacts/ "$out/corpus"
