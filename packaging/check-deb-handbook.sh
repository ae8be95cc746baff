#!/usr/bin/env bash
# F1 in the packaged program opens the handbook the package installed: the
# .deb is made with CPack and unpacked, its torvix started under Xvfb with a
# stand-in for xdg-open that notes what it was asked to open, and F1 pressed.
# check-deb-handbook.sh BUILD_DIR VERSION; exit 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool saknas: hoppar över" >&2; exit 77; }
done
out=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$out"
}
trap cleanup EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
deb="$out/torvix_${version}_$(dpkg --print-architecture).deb"
root="$out/root"
dpkg-deb -x "$deb" "$root"

# The browser: notes its argument.
mkdir -p "$out/bin"
cat >"$out/bin/xdg-open" <<OPEN
#!/bin/sh
printf '%s\n' "\$1" >>"$out/opened"
OPEN
chmod +x "$out/bin/xdg-open"

display=:$((70 + RANDOM % 500))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

env -u QT_QPA_PLATFORM -u XDG_CURRENT_DESKTOP PATH="$out/bin:$PATH" HOME="$out/home" \
  XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" QT_QPA_PLATFORM=xcb \
  "$root/usr/bin/torvix" >"$out/torvix.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name "Torvix för Kalo40" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { cat "$out/torvix.log" >&2; echo "FEL: fönstret visades inte" >&2; exit 1; }
for _ in $(seq 50); do
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" F1
  [ -s "$out/opened" ] && break
  sleep 0.2
done
[ -s "$out/opened" ] || { cat "$out/torvix.log" >&2; echo "FEL: F1 öppnade ingenting" >&2; exit 1; }
opened=$(head -n 1 "$out/opened")
expected="file://$root/usr/share/doc/torvix/handbok/index.html"
[ "$opened" = "$expected" ] || { echo "FEL: F1 öppnade $opened, inte $expected" >&2; exit 1; }
echo "F1 öppnar paketets handbok: $opened"
