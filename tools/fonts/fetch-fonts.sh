#!/usr/bin/env bash
# Fetches the two interface fonts from their npm packages (SIL Open Font Licence) and writes the TTFs and
# licence files into assets/fonts/. Run by hand when the fonts change; the build only uses the committed files.
# Needs npm and woff2_decompress (Debian package "woff2").
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/assets/fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"
npm pack --silent @expo-google-fonts/lilita-one >/dev/null
npm pack --silent @fontsource-variable/fredoka >/dev/null
mkdir lilita fredoka
tar -xzf expo-google-fonts-lilita-one-*.tgz -C lilita
tar -xzf fontsource-variable-fredoka-*.tgz -C fredoka

ttf="$(find lilita -name 'LilitaOne_400Regular.ttf' | head -n1)"
cp "$ttf" "$out/LilitaOne-Regular.ttf"
cp lilita/package/LICENSE_FONT "$out/LilitaOne-OFL.txt"

woff="$(find fredoka -name 'fredoka-latin-wght-normal.woff2' | head -n1)"
cp "$woff" "$work/Fredoka.woff2"
woff2_decompress "$work/Fredoka.woff2"
cp "$work/Fredoka.ttf" "$out/Fredoka.ttf"
cp fredoka/package/LICENSE "$out/Fredoka-OFL.txt"

fc-query "$out/Fredoka.ttf" | grep -q 'variable: True' || { echo "Fredoka.ttf lost its variation axis" >&2; exit 1; }
echo "fonts written to $out"
