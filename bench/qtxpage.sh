#!/usr/bin/env bash
# Result pages of 1, 10, 50 and 100 MB in the page view.
#
# Builds (once; kept in bench/out/qtxpage/) one dictionary with line numbers
# per Old French text of the corpora, makes from them quotation pages of the
# wanted sizes (bench_make_page: every line with two context lines on each
# side, the word "li" marked, the quotation window's page head), written to
# bench/out/qtxpage/page-N.html, and shows each in a process of its own
# (bench_page_view, under xvfb-run when there is no display), which prints:
#   shown: until the top of the page is painted      (100 MB: < 0.3 s)
#   find:  a find of the last line's last word       (100 MB: < 1.5 s)
#   copy:  Select all + Copy until the clipboard has the text (100 MB: < 2 s)
#   peak:  peak memory of the process                (< 6x the page)
#   stall: the longest time the GUI thread took no event (< 200 ms)
# and at 10 MB every figure under 0.3 s.
#
# Usage: bench/qtxpage.sh [BUILD_DIR] [SIZES...]   (default: build 1 10 50 100)
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_init "${1:-}"
shift || true
sizes=("${@:-1 10 50 100}")
harness="$build/bin/tarsivel-harness"
maker="$build/bin/bench_make_page"
bench="$build/bin/bench_page_view"
need "$harness" "$maker" "$bench"
out="$here/out/qtxpage"
dics="$out/DictionaryFolder"
mkdir -p "$dics"
for text in "$corpora"/old-french/*.txt; do
    name="$(basename "$text" .txt)"
    [ -d "$dics/$name" ] && [ "$dics/$name" -nt "$text" ] && continue
    "$harness" make-dictionary --dictionary-folder "$dics" --line-numbers --replace yes "$text" 2> /dev/null
done

display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null 2>&1; then
    display=(xvfb-run -a -s "-screen 0 1600x1200x24")
fi
for mb in ${sizes[@]}; do
    page="$out/page-$mb.html"
    [ -s "$page" ] && [ "$page" -nt "$maker" ] || "$maker" --dictionary-folder "$dics" --megabytes "$mb" --output "$page"
    echo "page of $mb MB ($(stat -c %s "$page") bytes):"
    "${display[@]}" "$bench" "$page" 2>&1 | grep -E '^(shown|find|copy|peak|stall):' | sed 's/^/  /'
done
