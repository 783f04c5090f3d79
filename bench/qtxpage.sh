#!/usr/bin/env bash
# Quotation window benchmark.
#
# Builds (once; kept in bench/out/qtxpage/) one dictionary with line numbers
# per Old French text of the corpora, then, for pages of 1, 10 and 50 MB of
# quotations made from them by mSrcMod_GetQtxHtml (every line with two
# context lines on each side, the word "li" marked), runs bench_gui_qtxpage
# in a process of its own under Xvfb and prints: the time from
# QtxWindow::SetText until the viewer reports the page loaded and laid out
# (target: 10 MB under 2 s), the time of a find that runs through the whole
# page, and the peak memory of the program and of the web engine's processes
# (target: under 10x the page size).
#
# Usage: bench/qtxpage.sh [BUILD_DIR] [SIZES...]   (default: build 1 10 50)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${1:-$root/build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
shift || true
sizes=("${@:-1 10 50}")
harness="$build/bin/tarsivel-harness"
bench="$build/bin/bench_gui_qtxpage"
for exe in "$harness" "$bench"; do
    [ -x "$exe" ] || { echo "$exe not found (build tarsivel-harness and bench_gui_qtxpage)" >&2; exit 2; }
done
corpora="${TARSIVEL_CORPORA:-$root/../shared/corpora}"
dics="$here/out/qtxpage/DictionaryFolder"
mkdir -p "$dics"
for text in "$corpora"/old-french/*.txt; do
    name="$(basename "$text" .txt)"
    [ -d "$dics/$name" ] && [ "$dics/$name" -nt "$text" ] && continue
    "$harness" make-dictionary --dictionary-folder "$dics" --line-numbers --replace yes "$text" 2> /dev/null
done

export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
for mb in ${sizes[@]}; do
    xvfb-run -a -s "-screen 0 1600x1200x24" "$bench" --dictionary-folder "$dics" --megabytes "$mb" 2>&1 \
        | grep -E '^(page|  peak|  steps)'
done
