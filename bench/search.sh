#!/usr/bin/env bash
# Dictionary search benchmark.
#
# Builds (once; kept in bench/out/search/ while the inputs are unchanged):
#   - "Big": the dictionary of a 1,000,000-line text made by repeating the
#     test corpora (old-french, greek and the UTF-8 japanese files), with line
#     numbers, as the builder's benchmark makes it;
#   - one dictionary per file of the corpora (about 40 dictionaries);
#   - "Huge" (in a store of its own, so that "All  " does not cover it): a
#     dictionary of 1,000,000 distinct made-up words built from source
#     records, for lookups in a dictionary whose "FW" has a million lines.
# Then runs bench_search, which times in-process:
#   - exact and prefix lookups of 1,000 terms drawn from the texts, in "Big"
#     and in "All  " (target: under 1 ms on average in "Big");
#   - partial and pattern lookups in "All  ", each against ripgrep scanning
#     the same "FW" files for the same pattern in the same run (target: no
#     slower than rg);
#   - mSrcMod_GetText and mSrcMod_GetQtxHtml for a word with about 10,000
#     occurrences (target: quoting 10,000 lines under 200 ms).
#
# Usage: bench/search.sh [BUILD_DIR]   (default: build)
#        SEARCH_BUILD_ONLY=1 bench/search.sh [BUILD_DIR]   (only the dictionaries)
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_init "${1:-}"
harness="$build/bin/tarsivel-harness"
bench="$build/bin/bench_search"
need "$harness" "$bench"
out="$here/out/search"
dics="$out/DictionaryFolder"
groups="$out/DictionaryGroupFolder"
mkdir -p "$out" "$groups"

texts=$(corpus_texts)
stamp="$out/inputs.stamp"
fresh="$(inputs_stamp "$harness")"

if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$fresh" ] || [ ! -d "$dics/Big" ]; then
    rm -rf "$dics"; mkdir -p "$dics"
    # The 1,000,000-line text (every corpus file ends in LF).
    big="$out/corpus-1m.txt"
    repeated_corpora 1000000 "$big"
    echo "building Big from $(wc -l < "$big") lines ..."
    "$harness" make-dictionary --dictionary-folder "$dics" --name Big --line-numbers --replace yes "$big" \
        > /dev/null 2> "$out/build-big.log"
    for t in $texts; do
        "$harness" make-dictionary --dictionary-folder "$dics" --line-numbers --replace yes "$t" \
            > /dev/null 2>> "$out/build-small.log"
    done
    # 1,000,000 made-up words of four syllables each, all different.
    hugeDics="$out/HugeFolder"
    rm -rf "$hugeDics"; mkdir -p "$hugeDics"
    awk 'BEGIN {
        split("ba be bi bo bu ca ce ci co cu da de di do du fa fe fi fo fu ga ge gi go gu la le li lo lu ma me mi mo mu na ne ni no nu ra re ri ro ru sa se si so su", s, " ");
        for (i = 0; i < 1000000; i++) {
            w = s[i % 50 + 1] s[int(i / 50) % 50 + 1] s[int(i / 2500) % 50 + 1] s[int(i / 125000) % 50 + 1];
            printf "%s__DLM1____DLM1____DLM1__%s__DLM1__entry %d__DLM1__\n", w, w, i + 1;
        }
    }' > "$out/huge-records.txt"
    echo "building Huge from 1,000,000 source records ..."
    "$harness" make-dictionary-from-records --dictionary-folder "$hugeDics" --name Huge --replace yes \
        "$out/huge-records.txt" > /dev/null 2> "$out/build-huge.log"
    rm -f "$out/huge-records.txt"
    echo "$fresh" > "$stamp"
fi
echo "dictionaries: $(ls "$dics" | wc -l); Big: $(( $(wc -l < "$dics/Big/FW") - 1 )) FW lines, $(wc -l < "$dics/Big/qtx") text lines"

# SEARCH_BUILD_ONLY=1: only build the dictionaries (bench/gui_search.sh uses them).
[ "${SEARCH_BUILD_ONLY:-}" = 1 ] && exit 0
command -v rg > /dev/null || { echo "rg (ripgrep) is not installed" >&2; exit 2; }
"$bench" --dictionary-folder "$dics" --group-folder "$groups" --big Big \
    --huge-folder "$out/HugeFolder" --huge Huge
