#!/bin/sh
# Configures a copy of the source tree with one piece missing and expects the configuration to
# stop with a message that names the piece.
# Usage: check-configuration-fails.sh CMAKE SOURCE_DIR WORK_DIR
set -eu
cmake="$1"
source="$2"
work="$3"
rm -rf "$work"
mkdir -p "$work/tree"
trap 'rm -rf "$work"' EXIT
# The tracked files when the tree is a clone, else everything but build trees.
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
        tar -xf - -C "$work/tree"
else
    (cd "$source" && tar --exclude=./build -cf - .) | tar -xf - -C "$work/tree"
fi

# expect_failure NAME TEXT [CMAKE ARGUMENTS...]: configuring fails and the output holds TEXT.
expect_failure() {
    name="$1"
    text="$2"
    shift 2
    if "$cmake" -S "$work/tree" -B "$work/build-$name" -G Ninja "$@" >"$work/$name.log" 2>&1; then
        echo "FAIL: configuring without $name succeeded" >&2
        exit 1
    fi
    if ! grep -q "$text" "$work/$name.log"; then
        echo "FAIL: configuring without $name did not name it; it said:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    echo "ok: without $name the configuration stops and names $text"
}

expect_failure nlohmann_json nlohmann_json -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
mv "$work/tree/src/kit/ui/CMakeLists.txt" "$work/ui-CMakeLists.txt"
expect_failure kit-ui "src/kit/ui"
mv "$work/ui-CMakeLists.txt" "$work/tree/src/kit/ui/CMakeLists.txt"
mv "$work/tree/tests/kit/maps/CMakeLists.txt" "$work/maps-tests-CMakeLists.txt"
expect_failure kit-maps-tests "tests/kit/maps"
