#!/usr/bin/env bash
# Makes 打字声.mp3, the typing sound: a loop of soft keystroke clicks of
# slightly different pitch and spacing, so the endless repetition does not
# sound mechanical. Needs sox and lame.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One keystroke: a noise burst with a sharp attack, band-limited so it clicks
# rather than hisses, followed by silence up to the next key.
click() { # name, highpass Hz, lowpass Hz, gap seconds, gain dB
  sox -n -r 44100 -c 1 "$tmp/$1.wav" synth 0.035 whitenoise gain -8 \
    highpass "$2" lowpass "$3" fade q 0.001 0.035 0.03 gain "$5" pad 0 "$4"
}
click a 1800 6000 0.115 -6
click b 1500 5200 0.135 -8
click c 2100 6800 0.095 -7
click d 1700 5600 0.165 -6
click e 1900 6200 0.125 -9
click f 1600 5400 0.145 -7

sox "$tmp"/a.wav "$tmp"/b.wav "$tmp"/c.wav "$tmp"/d.wav "$tmp"/e.wav "$tmp"/f.wav \
    "$tmp"/b.wav "$tmp"/a.wav "$tmp"/e.wav "$tmp"/c.wav "$tmp/loop.wav" norm -3
lame --quiet -b 64 -m m "$tmp/loop.wav" "打字声.mp3"
