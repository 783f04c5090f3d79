#!/usr/bin/env bash
# Writes the benchmarks' 1,000,000-line text to OUTFILE: the test corpora
# (old-french, greek and the UTF-8 japanese files) repeated and cut to
# 1,000,000 lines. Every corpus file ends in LF, so one verse stays one line.
#
# Usage: bench/corpus-1m.sh OUTFILE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
corpora="$here/../../shared/corpora"
big="$1"
one="$big.once"
cat "$corpora"/old-french/*.txt "$corpora"/greek/*.txt \
    $(ls "$corpora"/japanese/*.txt | grep -v shift_jis) > "$one"
n=$(wc -l < "$one")
reps=$(( (1000000 + n - 1) / n ))
: > "$big.tmp"
for _ in $(seq "$reps"); do cat "$one" >> "$big.tmp"; done
head -n 1000000 "$big.tmp" > "$big"
rm -f "$big.tmp" "$one"
