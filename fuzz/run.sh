#!/bin/sh
# Runs every libFuzzer target built under BUILD/fuzz for SECONDS each over
# its corpus fuzz/corpus/<name>/ (kept in a scratch copy, so the committed
# seeds stay as they are), with the flags in fuzz/<name>.options when there
# is one, and prints how many inputs each ran.
# Usage: fuzz/run.sh [BUILD [SECONDS]]   (defaults: build-fuzz 60)
build=${1:-build-fuzz}
seconds=${2:-60}
cd "$(dirname "$0")/.." || exit 1

for f in "$build"/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  n=$(basename "$f")
  corpus="$build/corpus-$n"
  rm -rf "$corpus" && mkdir -p "$corpus" || exit 1
  if [ -d "fuzz/corpus/$n" ]; then cp -r "fuzz/corpus/$n/." "$corpus/" || true; fi
  echo "== $n for ${seconds}s"
  # The options file holds plain flags, split on blanks.
  # shellcheck disable=SC2046
  "$f" -max_total_time="$seconds" -print_final_stats=1 $(cat "fuzz/$n.options" 2>/dev/null) "$corpus" \
    2>"$build/$n.log" || { tail -50 "$build/$n.log"; exit 1; }
  grep -E 'stat::number_of_executed_units' "$build/$n.log" || true
done
