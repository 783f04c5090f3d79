#!/usr/bin/env bash
# scripts/check-layers passes on the tree as it is, and fails on a copy of
# src/ given one include against the floors of docs/architecture.md, naming
# that include: beside it on one floor, up a floor with no loop, between
# core's folders but as drawn, from harness/ into the Qt layer, as a name
# relative to the file and as a name in <>; a loop is still named as one, and
# a folder on no floor is named too. Usage: check_layers_test.sh SOURCE-TREE
set -uo pipefail
tree="$(cd "${1:?the source tree}" && pwd)"
check="$tree/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

if ! out=$("$check" "$tree" 2>&1); then fail "the tree as it is: $out"
elif [ -n "$out" ]; then fail "the tree as it is prints: $out"
fi

# what | file of src/ | the line added at its end | the message line expected
# ("@" stands for "src/FILE:LINE").
cases=(
  'one floor, side by side|readers/textwindow.cpp|#include "dialogs/adddlg.h"|  readers -> dialogs: @: #include "dialogs/adddlg.h" (dialogs stands beside readers)'
  'one floor, the other way|dialogs/adddlg.cpp|#include "readers/textwindow.h"|  dialogs -> readers: @: #include "readers/textwindow.h" (readers stands beside dialogs)'
  'up a floor, no loop|core/search/store.cpp|#include "pageview/pageview.h"|  core/search -> pageview: @: #include "pageview/pageview.h" (pageview stands above core/search)'
  "between core's folders|core/builder/builder.h|#include \"core/search/store.h\"|  core/builder -> core/search: @: #include \"core/search/store.h\" (core/search stands beside core/builder)"
  'harness into the Qt layer|harness/main.cpp|#include "gui/folders.h"|  harness -> gui: @: #include "gui/folders.h" (gui stands beside harness)'
  'a name relative to the file|readers/textwindow.cpp|#include "../dialogs/adddlg.h"|  readers -> dialogs: @: #include "../dialogs/adddlg.h" (dialogs stands beside readers)'
  'a name in <>|readers/textwindow.cpp|#include <dialogs/adddlg.h>|  readers -> dialogs: @: #include <dialogs/adddlg.h> (dialogs stands beside readers)'
  'a loop|gui/folders.cpp|#include "mainwindow/mainwindow.h"|  gui -> mainwindow: @: #include "mainwindow/mainwindow.h"'
  'a folder on no floor|extra/extra.h|#include "core/util/files.h"|  extra: on no floor'
)
for c in "${cases[@]}"; do
  IFS='|' read -r what file line expected <<<"$c"
  rm -rf "$work/src"
  cp -r "$tree/src" "$work/src"
  mkdir -p "$(dirname "$work/src/$file")"
  [ -f "$work/src/$file" ] || [ "$what" = "a folder on no floor" ] || fail "$what: src/$file does not exist"
  printf '%s\n' "$line" >>"$work/src/$file"
  expected=${expected//@/src/$file:$(wc -l <"$work/src/$file")}
  if out=$("$check" "$work" 2>&1); then
    fail "$what: passes"
  elif ! grep -qxF -- "$expected" <<<"$out"; then
    fail "$what: no line \"$expected\" in:"$'\n'"$out"
  fi
  if [ "$what" = "a loop" ] && ! grep -q "^Folders of src/ that include one another" <<<"$out"; then
    fail "$what: not named as a loop:"$'\n'"$out"
  fi
done

[ "$failures" -eq 0 ] && echo "check-layers: all cases pass"
exit $((failures > 0))
