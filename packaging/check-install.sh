#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that every file is in its
# place: check-install.sh BUILD_DIR VERSION [torvix-cli] [torvix-cli.1]
set -euo pipefail
build=$1
version=$2
shift 2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

id=example.torvix.Torvix
expected=(
  bin/torvix
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/torvix.1
  share/doc/torvix/LICENSE
)
# The handbook: its page, every picture it shows and every file it links to.
expected+=(share/doc/torvix/handbok/index.html share/doc/torvix/handbok/exempel.Txt)
while IFS= read -r picture; do
  expected+=("share/doc/torvix/handbok/$picture")
done < <(grep -oE '(src|href)="[^"#:]+"' "$(dirname "$0")/../docs/handbok/index.html" | sed -E 's/^(src|href)="//; s/"$//' | sort -u)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for extra in "$@"; do
  case $extra in
    torvix-cli) expected+=(bin/torvix-cli) ;;
    torvix-cli.1) expected+=(share/man/man1/torvix-cli.1) ;;
  esac
done

failed=0
fail() { echo "FEL: $*" >&2; failed=1; }

for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || fail "saknas: $f"
done
for program in "$prefix"/bin/*; do
  [ -x "$program" ] || fail "inte körbar: ${program#"$prefix"/}"
done
# Nothing beyond what is listed: tests, the simulator and libraries stay out.
while IFS= read -r f; do
  found=0
  for e in "${expected[@]}"; do [ "$f" = "$e" ] && found=1; done
  [ $found -eq 1 ] || fail "oväntad fil: $f"
done < <(cd "$prefix" && find . -type f | sed 's|^\./||')

for size in "${sizes[@]}"; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
    fail "ikonen ${size}x${size} har fel storlek"
done

desktop="$prefix/share/applications/$id.desktop"
grep -qx "Exec=torvix" "$desktop" || fail "Exec= startar inte torvix"
grep -qx "Icon=$id" "$desktop" || fail "Icon= nämner inte $id"
grep -q "^Name\[sv\]=\|^GenericName\[sv\]=" "$desktop" || fail "inget svenskt namn"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo har inte version $version"
grep -q "\"Torvix $version\"" "$prefix/share/man/man1/torvix.1" || fail "manualsidan har inte version $version"

# The installed program answers without a display.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/torvix" --version) || fail "torvix --version"
[ "$out" = "Torvix $version" ] || fail "torvix --version skrev \"$out\""

[ $failed -eq 0 ] && echo "Installationen i $prefix är komplett (${#expected[@]} filer)."
exit $failed
