#!/usr/bin/env bash
# Main-window search benchmark: the word list filled by a page's OK.
#
# Uses the dictionaries of bench/search.sh (built once, kept in
# bench/out/search/): "Huge", the dictionary whose "FW" has 1,000,000 lines
# (in a store of its own), and the store of "Big" and the corpus files.
# Each case runs bench_gui_search in its own process (so its peak memory is
# its own), under Xvfb when available, else offscreen:
#   - prefix "BA" in Huge (20,000 rows): target under 300 ms to fill the list;
#   - prefix "B" over "All  " of Huge's store (100,000 rows): target under 1 s;
#   - pattern "." over "All  " of the corpus store (about 157,000 rows), and
#     the result area filled with every block of "Big" (about 55 MB, as
#     "List" over all its words) and read back.
# Every case times the OK press until the list is painted (cold, then warm
# caches), the core search alone, and the list's fill alone (one model reset
# and a paint).
#
# Usage: bench/gui_search.sh [BUILD_DIR]   (default: build)
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_init "${1:-}"
bench="$build/bin/bench_gui_search"
need "$bench"

SEARCH_BUILD_ONLY=1 "$here/search.sh" "$build"
out="$here/out/search"

run() { under_xvfb "$bench" "$@"; }

echo "== prefix search in Huge (target: list filled under 300 ms)"
run --dictionary-folder "$out/HugeFolder" --group-folder "$out/DictionaryGroupFolder" \
    --mode 0 --name Huge --type 1 --term BA
echo "== prefix search over \"All  \" of Huge's store, 100,000 rows (target: under 1 s)"
run --dictionary-folder "$out/HugeFolder" --group-folder "$out/DictionaryGroupFolder" \
    --mode 1 --name "All  " --type 1 --term B
echo "== pattern search over \"All  \" of the corpus store"
run --dictionary-folder "$out/DictionaryFolder" --group-folder "$out/DictionaryGroupFolder" \
    --mode 1 --name "All  " --type 4 --term . --area-file "$out/DictionaryFolder/Big/txt"
