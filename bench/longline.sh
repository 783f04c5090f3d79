#!/usr/bin/env bash
# Pages of one line that never or seldom breaks, in the page view.
#
# Makes (bench_make_page --long-line, written to bench/out/longline/) four
# pages of one paragraph of one line, each ending in the word "Zorobabel":
#   letters:  300,000 letters of the Old French texts without a space
#   words:    1,000,000 characters of their lines joined by spaces
#   japanese: 340,000 characters of the Japanese texts
#   tabs:     6,000 characters of their words with TABs and spaces between
#             them, pre-formatted (a line of many TABs)
# and shows each in a process of its own with
# bench_page_view --resize --find Zorobabel (under xvfb-run when there is no
# display), which prints shown, find, copy, peak, stall and resize (the
# longest of four width changes between 1000 and 700 px, each until
# painted). Targets: stall < 200 ms, resize < 200 ms, the word found.
#
# Usage: bench/longline.sh [BUILD_DIR]
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_init "${1:-}"
maker="$build/bin/bench_make_page"
bench="$build/bin/bench_page_view"
need "$maker" "$bench"
out="$here/out/longline"
mkdir -p "$out"

display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null 2>&1; then
    display=(xvfb-run -a -s "-screen 0 1600x1200x24")
fi
for page in letters:300000 words:1000000 japanese:340000 tabs:6000; do
    kind="${page%%:*}" characters="${page##*:}"
    file="$out/$kind.html"
    [ -s "$file" ] && [ "$file" -nt "$maker" ] ||
        "$maker" --long-line "$kind" --characters "$characters" --corpora "$corpora" --output "$file"
    echo "$kind, one line of $characters characters:"
    "${display[@]}" "$bench" --resize --find Zorobabel "$file" 2>&1 |
        grep -E '^(shown|find|copy|peak|stall|resize):' | sed 's/^/  /'
done
