#!/usr/bin/env bash
# Makes the .deb with CPack in a temporary folder and checks its name, its
# dependencies and its files: check-deb.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }

failed=0
fail() { echo "FEL: $*" >&2; failed=1; }

arch=$(dpkg --print-architecture)
deb="$out/torvix_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$out" >&2; echo "FEL: saknas: $(basename "$deb")" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = torvix ] || fail "fel paketnamn"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "fel version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# From dpkg-shlibdeps: Qt's libraries with their versions; and what Qt loads at run time.
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libc6 qt6-qpa-plugins qt6-translations-l10n; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "beroendet $package saknas"
done
grep -Eq 'libqt6widgets6 \(>= ' <<<"$depends" || fail "libqt6widgets6 utan versionskrav, dpkg-shlibdeps kördes inte"

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/torvix ./usr/share/applications/example.torvix.Torvix.desktop \
  ./usr/share/metainfo/example.torvix.Torvix.metainfo.xml \
  ./usr/share/icons/hicolor/48x48/apps/example.torvix.Torvix.png ./usr/share/man/man1/torvix.1 \
  ./usr/share/doc/torvix/handbok/index.html ./usr/share/doc/torvix/handbok/fonster.png \
  ./usr/share/doc/torvix/handbok/exempel.Txt; do
  grep -q " $f\$" <<<"$contents" || fail "saknas i paketet: $f"
done
grep -q ' root/root ' <<<"$contents" || fail "filerna ägs inte av root"

[ $failed -eq 0 ] && echo "$(basename "$deb") ($(stat -c %s "$deb") byte) är byggt och komplett."
exit $failed
