#!/usr/bin/env bash
# Builds the Debian package of the build tree with cpack in a private folder and checks what it
# holds and declares.
# usage: check-package.sh CPACK BUILD_DIR WORK_DIR VERSION
set -euo pipefail
cpack=$1 build=$2 work=$3 version=$4

fail() { echo "check-package: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs it)"
done

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }

shopt -s nullglob
debs=("$work"/lumora_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one lumora_${version}_ARCH.deb, found: $(ls "$work")"
deb=${debs[0]}

listing=$(dpkg-deb -c "$deb")
for file in usr/bin/lumora usr/share/lumora/gazetteer.sqlite usr/share/lumora/basemap.bin \
    usr/share/icons/hicolor/scalable/apps/lumora.svg usr/share/applications/lumora.desktop \
    usr/share/applications/lumora-share.desktop usr/share/metainfo/org.lumora.Lumora.metainfo.xml; do
    grep -q " \./$file\$" <<<"$listing" || fail "the package lacks /$file"
done
# Stripped: smaller than the binary the build made.
packaged=$(awk '$6 == "./usr/bin/lumora" { print $3 }' <<<"$listing")
built=$(stat -c %s "$build/src/cli/lumora")
[ "$packaged" -lt "$built" ] || fail "the packaged binary ($packaged bytes) is not stripped ($built)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lumora ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# Found by dpkg-shlibdeps in the binary, and the Qt plugins it cannot see.
for package in libqt6core6 libqt6widgets6 libqt6svg6 libsqlite3-0 libexiv2-27 \
    qt6-image-formats-plugins libqt6positioning6-plugins; do
    grep -qE "(^|, )$package( |,|\$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
echo "check-package: ok ($deb)"
