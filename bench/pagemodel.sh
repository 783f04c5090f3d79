#!/usr/bin/env bash
# Page model benchmark.
#
# Builds (once; kept in bench/out/pagemodel/) dictionaries of an Old French
# edition, the Iliad and Kokoro, makes three pages from them with the
# harness -- a quotation page ("L/T" over every word holding "e", context
# 1, edition style), the text window's whole Iliad (one paragraph of lines)
# and a text-window search of "の" in Kokoro -- and runs bench_pagemodel on
# each grown to SIZES megabytes (default 10 and 100), with one thread and
# with one per core: the top of the page, the whole parse, a find of the
# last word, the clipboard HTML of everything, peak memory.
#
# Usage: bench/pagemodel.sh [BUILD_DIR] [SIZES...]
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_init "${1:-}"
shift || true
sizes=("${@:-10 100}")
harness="$build/bin/tarsivel-harness"
bench="$build/bin/bench_pagemodel"
need "$harness" "$bench"
out="$here/out/pagemodel"
dics="$out/DictionaryFolder" groups="$out/DictionaryGroupFolder"
mkdir -p "$dics" "$groups"
build_dic() {  # NAME TEXT [--edition]
    [ -d "$dics/$1" ] && [ "$dics/$1" -nt "$2" ] && return
    "$harness" make-dictionary --dictionary-folder "$dics" --name "$1" --line-numbers ${3:-} --replace yes "$2" 2> /dev/null
}
build_dic Aimeri "$corpora/old-french/ed_AimeriD.txt" --edition
build_dic Iliad "$corpora/greek/homer-iliad.txt"
build_dic Kokoro "$corpora/japanese/soseki-kokoro.txt"

head() { "$harness" page-head Helvetica 14 red "font-style: Italic; font-weight: bold; " "$1"; }
end=$'</body>\r</html>\r'
if [ ! -s "$out/quotation.html" ]; then
    refs=$("$harness" lookup --dictionary-folder "$dics" --group-folder "$groups" --mode 1 --name "All  " --type 2 e | cut -f3)
    "$harness" get-text --dictionary-folder "$dics" --group-folder "$groups" $refs > "$out/area.txt"
    { head 1; "$harness" gather --dictionary-folder "$dics" --group-folder "$groups" --context 1 < "$out/area.txt"
      printf '%s' "$end"; } > "$out/quotation.html" 2> /dev/null
    { head 0; printf '<p class="p1">'; "$harness" text-lines --dictionary-folder "$dics" Iliad "" 2> /dev/null
      printf '</P>%s' "$end"; } > "$out/textwindow.html"
    { head 0; printf '<p class="p1">'; "$harness" text-search --dictionary-folder "$dics" Kokoro "の" 2> /dev/null
      printf '</P>%s' "$end"; } > "$out/search.html"
fi

for mb in ${sizes[@]}; do
    for page in quotation textwindow search; do
        inner=""
        [ "$page" = textwindow ] && inner="--repeat-inner"
        for threads in 1 0; do
            echo "== $page page, $mb MB, threads $threads (0: one per core)"
            "$bench" --threads "$threads" --repeat-to "$mb" $inner "$out/$page.html"
        done
    done
done
