#!/usr/bin/env bash
# Dictionary build benchmark.
#
# Makes a text of 1,000,000 lines by repeating the test corpora (old-french,
# greek and the UTF-8 japanese files), then, in the same run:
#   1. times `tarsivel-harness make-dictionary --line-numbers` on it (and its
#      peak memory through /usr/bin/time -v when available);
#   2. times SQLite FTS5 indexing the same lines (one row per line, tokenizer
#      "unicode61 remove_diacritics 2", one transaction);
#   3. prints both times and their ratio (target: build <= 0.5 x FTS5, peak
#      memory < 1.5 GB);
#   4. times a 30,000-line edition build (--edition --line-numbers; target:
#      well under a second).
#
# Usage: bench/builder.sh [BUILD_DIR]   (default: build)
# Everything it writes goes to bench/out/ (git-ignored).
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_init "${1:-}"
harness="$build/bin/tarsivel-harness"
[ -x "$harness" ] || harness="$(find "$build" -name tarsivel-harness -type f -perm -u+x | head -n1)"
[ -x "$harness" ] || { echo "tarsivel-harness not found under $build" >&2; exit 2; }
out="$here/out"
mkdir -p "$out"

lines=1000000
big="$out/corpus-1m.txt"
if [ ! -s "$big" ] || [ "$(wc -l < "$big")" -ne "$lines" ]; then
    repeated_corpora "$lines" "$big"
fi
echo "corpus: $big ($(wc -l < "$big") lines, $(du -m "$big" | cut -f1) MB)"

now() { date +%s.%N; }

# 1. The dictionary build.
dicdir="$out/dics"
rm -rf "$dicdir"; mkdir -p "$dicdir"
timelog="$out/time-build.txt"
t0=$(now)
if [ -x /usr/bin/time ]; then
    /usr/bin/time -v "$harness" make-dictionary --dictionary-folder "$dicdir" --name Bench \
        --line-numbers --replace yes --times "$big" 2> "$timelog" >/dev/null
else
    "$harness" make-dictionary --dictionary-folder "$dicdir" --name Bench \
        --line-numbers --replace yes --times "$big" 2> "$timelog" >/dev/null
fi
t1=$(now)
build_s=$(echo "$t1 - $t0" | bc -l)
grep '^time: ' "$timelog" | sed 's/^time: /  /' || true
peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$timelog")

# 2. SQLite FTS5 on the same lines. Loading the lines into a plain table (one
# row per line, empty lines included) is not measured; only the indexing is.
db="$out/fts5.db"
rm -f "$db" "$db-journal"
{
    echo "BEGIN; CREATE TABLE src(line TEXT);"
    awk '{ gsub(/\047/, "\047\047"); print "INSERT INTO src VALUES(\047" $0 "\047);" }' "$big"
    echo "COMMIT;"
} | sqlite3 "$db"
t0=$(now)
sqlite3 "$db" <<'SQL'
BEGIN;
CREATE VIRTUAL TABLE idx USING fts5(line, tokenize = 'unicode61 remove_diacritics 2');
INSERT INTO idx(rowid, line) SELECT rowid, line FROM src;
COMMIT;
SQL
t1=$(now)
fts_s=$(echo "$t1 - $t0" | bc -l)
rows=$(sqlite3 "$db" "SELECT count(*) FROM idx;")
rm -f "$db"

printf 'dictionary build : %8.2f s  (peak RSS %s MB)\n' "$build_s" "$(( ${peak_kb:-0} / 1024 ))"
printf 'FTS5 indexing    : %8.2f s  (%s rows)\n' "$fts_s" "$rows"
printf 'ratio build/FTS5 : %8.3f  (target <= 0.5)\n' "$(echo "$build_s / $fts_s" | bc -l)"

# 4. A 30,000-line edition build.
ed="$out/edition-30k.txt"
head -n 30000 "$big" | awk -F'\t' 'BEGIN{OFS="\t"} { n++; print n "/a", $0, n, "x" }' > "$ed"
rm -rf "$dicdir"; mkdir -p "$dicdir"
t0=$(now)
"$harness" make-dictionary --dictionary-folder "$dicdir" --name Edition --edition \
    --line-numbers --replace yes "$ed" 2>/dev/null >/dev/null
t1=$(now)
printf '30,000-line edition build: %6.3f s\n' "$(echo "$t1 - $t0" | bc -l)"
