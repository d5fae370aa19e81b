#!/usr/bin/env bash
# Installs the build tree into a private prefix and checks it as a desktop would see it: the
# files in place, both desktop files and the AppStream metadata valid, the icon they name there,
# and the installed program answering --version and --help.
# usage: check-install.sh CMAKE BUILD_DIR PREFIX VERSION
set -euo pipefail
cmake=$1 build=$2 prefix=$3 version=$4

fail() { echo "check-install: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs it)"
done

rm -rf "$prefix"
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

metainfo=share/metainfo/org.lumora.Lumora.metainfo.xml
for file in bin/lumora share/lumora/gazetteer.sqlite share/lumora/basemap.bin \
    share/icons/hicolor/scalable/apps/lumora.svg share/applications/lumora.desktop \
    share/applications/lumora-share.desktop "$metainfo"; do
    [ -s "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/lumora" ] || fail "bin/lumora is not executable"

for desktop in "$prefix"/share/applications/lumora*.desktop; do
    # It exits 0 on mere warnings and hints, which it prints: any output is a failure.
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "$desktop: $report"
    [ -z "$report" ] || fail "$desktop: $report"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "$desktop names the icon '$icon', which is not installed"
done

# Warnings fail as errors do; validate-tree also finds the desktop file the metadata launches.
appstreamcli validate --no-net "$prefix/$metainfo" || fail "$metainfo is not valid"
appstreamcli validate-tree --no-net "$prefix" || fail "the installed tree's metadata is not valid"
grep -q "<release version=\"$version\"" "$prefix/$metainfo" ||
    fail "$metainfo has no release $version"

# The installed program runs from its prefix.
lumora=$prefix/bin/lumora
[ "$("$lumora" --version)" = "lumora $version" ] || fail "lumora --version: $("$lumora" --version)"
help=$("$lumora" --help)
for option in "-h, --help" "--version"; do
    grep -qF -- "$option" <<<"$help" || fail "lumora --help does not name $option"
done
# Every command the help lists answers its own --help with its usage, and does nothing else
# (run inside the prefix, so a command that takes --help for a file name leaves no trace).
commands=$(sed -n 's/^ *lumora \([a-z-][a-z-]*\) .*/\1/p' <<<"$help")
[ -n "$commands" ] || fail "lumora --help lists no command"
cd "$prefix"
for command in $commands; do
    usage=$("$lumora" "$command" --help 2>&1) || fail "lumora $command --help failed: $usage"
    [[ $usage == "usage: lumora $command"* ]] ||
        fail "lumora $command --help did not answer with its usage: $(head -c 300 <<<"$usage")"
done
echo "check-install: ok ($(wc -w <<<"$commands") commands)"
