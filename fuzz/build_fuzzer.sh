#!/usr/bin/env bash
# Builds one fuzz target with clang's libFuzzer and runs it for the given number
# of seconds (default 600) on a copy of its corpus:
#
#   fuzz/build_fuzzer.sh datafile|settings|descriptor|datalog|picture [seconds]
#
# Crashes land in fuzz/artifacts/; add each one to fuzz/corpus/<target>/ once
# it is fixed, so that CTest replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/build_fuzzer.sh datafile|settings|descriptor|datalog|picture [seconds]}
seconds=${2:-600}
# The longest input and the most seconds one input may take (libFuzzer's own
# bound, 1200, where none is set). A picture takes time for its pixels alone:
# the largest, 4096 pixels a side, takes about a second under the sanitizers.
timeout=1200
case "$target" in
  datafile) max_len=12000 ;;
  settings) max_len=4096 ;;
  descriptor) max_len=1024 ;;
  datalog) max_len=20000 ;;
  picture) max_len=65536 timeout=10 ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac

# The pkg-config modules of the program's libraries: second words of the list.
mapfile -t modules < <(awk '!/^#/ && NF >= 2 { print $2 }' scripts/debian_packages.txt)
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -Isrc)

# The program's sources, compiled afresh in parallel.
out=build-fuzz/$target
rm -rf "$out/obj"
mkdir -p "$out/obj" "$out/corpus" fuzz/artifacts
read -r -a cflags <<< "$(pkg-config --cflags "${modules[@]}")"
printf '%s\n' "${flags[@]}" "${cflags[@]}" > "$out/flags"
export out
find src -name '*.cpp' ! -path 'src/main.cpp' | sort | xargs -P "$(nproc)" -n 1 sh -c \
  'clang++ @"$out/flags" -c "$1" -o "$out/obj/$(echo "$1" | tr / _).o"' compile
read -r -a libs <<< "$(pkg-config --libs "${modules[@]}")"
clang++ "${flags[@]}" "fuzz/${target}_fuzz.cpp" "$out"/obj/*.o -o "$out/fuzz" "${libs[@]}" -lpthread

cp -n "fuzz/corpus/$target"/* "$out/corpus/" 2>/dev/null || true
"$out/fuzz" -max_len="$max_len" -timeout="$timeout" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="fuzz/artifacts/$target-" "$out/corpus"
