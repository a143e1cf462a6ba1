#!/usr/bin/env bash
# Paints background.png (the built-in 600 x 800 picture) and the sample
# pictures in 背景/ with tools/paint_pictures.cc. Needs qt6-base-dev and
# fonts-noto-cjk. The pictures are committed; run this only to change them,
# then look at each and run the check the tests run (check_pictures: the
# poem's contrast over each picture and the joins of its tiles).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 -fPIC tools/paint_pictures.cc -o "$tmp/paint" $(pkg-config --cflags --libs Qt6Gui)
mkdir -p 背景
QT_QPA_PLATFORM=offscreen "$tmp/paint"
