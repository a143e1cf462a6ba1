#!/usr/bin/env bash
# Makes the sheet for the blind check of 显示拼音: the poems our service
# writes for COUNT names drawn with SEED, each line with the readings the
# program would show, every polyphone numbered. Give sheet.txt alone to a
# reader who knows nothing of how it was made; score what they mark with
#   python3 bench/app/pinyin/make_sheet.py score OUT/key.tsv MARKS
# Needs a build (build/bin: cangtou-poemd, verse.idx, pinyin.txt, phrases.txt).
# Usage: bench/app/pinyin/check.sh [SEED] [COUNT] [OUT]
set -euo pipefail
cd "$(dirname "$0")/../../.."
seed=${1:-20261213}
count=${2:-200}
out=${3:-build/pinyin-check}
bin=build/bin
mkdir -p "$out"
cmake --build build --target pinyin_lines cangtou-poemd verse-index app_files_beside_program >/dev/null

log=$(mktemp)
"$bin/cangtou-poemd" --port 0 --threads 2 2>"$log" &
poemd=$!
trap 'kill "$poemd" 2>/dev/null || true; rm -f "$log"' EXIT
port=
for _ in $(seq 300); do
  port=$(grep -o '127\.0\.0\.1:[0-9]*' "$log" | head -1 | cut -d: -f2) || true
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$log" >&2; echo "check.sh: the poem service did not start" >&2; exit 1; }

python3 bench/app/pinyin/make_sheet.py names "$seed" "$count" >"$out/names.txt"
build/bench/app/pinyin_lines "127.0.0.1:$port" "$bin" <"$out/names.txt" >"$out/lines.tsv"
python3 bench/app/pinyin/make_sheet.py sheet "$out/lines.tsv" \
  /usr/share/unicode/Unihan_Readings.txt.bz2 "$out"
echo "sheet: $out/sheet.txt  key: $out/key.tsv"
