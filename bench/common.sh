# Sourced by the benchmark scripts (after "set -euo pipefail"):
#   bench_init [BUILD_DIR]   sets here, root, build (absolute; default build/
#                            at the project's root) and corpora
#   need EXE...              every program is there, else says which is not
#                            and exits 2
#   under_xvfb CMD...        CMD under xvfb-run when it exists, else offscreen
#   corpus_texts             the UTF-8 texts of the test corpora, in order
#   inputs_stamp EXE         a digest of those texts and EXE: what was built
#                            from them is stale when it changes
#   repeated_corpora N OUT   the texts over and over, cut to N lines (every
#                            corpus file ends in LF, so a line stays a line)

bench_init() {
    here="$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)"
    root="$(cd "$here/.." && pwd)"
    build="${1:-$root/build}"
    case "$build" in /*) ;; *) build="$root/$build" ;; esac
    corpora="${TARSIVEL_CORPORA:-$root/../shared/corpora}"
}

need() {
    local exe
    for exe in "$@"; do
        [ -x "$exe" ] || { echo "$exe not found (build the target $(basename "$exe"))" >&2; exit 2; }
    done
}

under_xvfb() {
    if command -v xvfb-run > /dev/null; then
        xvfb-run -a -s "-screen 0 1600x1200x24" "$@"
    else
        QT_QPA_PLATFORM=offscreen "$@"
    fi
}

corpus_texts() {
    ls "$corpora"/old-french/*.txt "$corpora"/greek/*.txt "$corpora"/japanese/*.txt | grep -v shift_jis
}

inputs_stamp() {
    ( corpus_texts | xargs cat | md5sum; md5sum "$1" ) | md5sum | cut -d' ' -f1
}

repeated_corpora() {
    local lines="$1" out="$2" n reps
    corpus_texts | xargs cat > "$out.once"
    n=$(wc -l < "$out.once")
    reps=$(( (lines + n - 1) / n ))
    : > "$out.tmp"
    for _ in $(seq "$reps"); do cat "$out.once" >> "$out.tmp"; done
    head -n "$lines" "$out.tmp" > "$out"
    rm -f "$out.once" "$out.tmp"
}
