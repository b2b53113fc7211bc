#!/usr/bin/env bash
# check_complexity.sh SOURCE_DIR BUILD_DIR: runs clang-tidy with the cognitive-complexity and
# the braces checks of the repository's .clang-tidy (their thresholds and options) on every
# production C++ file the build compiles (src/ and tools/ in compile_commands.json, with the
# headers they include) and fails on any function above the threshold and on any statement a
# condition or loop controls that spans more than two lines without braces. Skipped (77) where
# clang-tidy is missing, a failure with VORLAN_REQUIRE_ALL=1 (CI).
set -u
root=${1:?usage: check_complexity.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: check_complexity.sh SOURCE_DIR BUILD_DIR}
cd "$root" || exit 1

tidy=$(command -v clang-tidy-14 || command -v clang-tidy) || {
  echo "check_complexity: clang-tidy (Debian package clang-tidy) is not installed"
  [ "${VORLAN_REQUIRE_ALL:-}" = 1 ] && exit 1
  exit 77
}
[ -f "$build/compile_commands.json" ] || { echo "check_complexity: $build/compile_commands.json is missing"; exit 1; }
grep -q 'readability-function-cognitive-complexity.Threshold' .clang-tidy ||
  { echo "check_complexity: .clang-tidy sets no cognitive-complexity threshold"; exit 1; }

# The production files of the build, once each, relative to the source directory.
files=$(python3 - "$build/compile_commands.json" "$(pwd)" <<'PY'
import json, os, sys
root = sys.argv[2].rstrip("/") + "/"
seen = set()
for entry in json.load(open(sys.argv[1], encoding="utf-8")):
    path = os.path.normpath(os.path.join(entry.get("directory", ""), entry["file"]))
    if not path.startswith(root) or not path.endswith(".cpp"):
        continue
    path = path[len(root):]
    if path.split("/")[0] in ("src", "tools") and path not in seen:
        seen.add(path)
        print(path)
PY
) || { echo "check_complexity: the build's compile_commands.json could not be read"; exit 1; }
[ -n "$files" ] || { echo "check_complexity: no production files in $build/compile_commands.json"; exit 1; }
echo "check_complexity: $(printf '%s\n' "$files" | wc -l) files"

jobs=$(( $(nproc 2>/dev/null || echo 4) > 4 ? 4 : $(nproc 2>/dev/null || echo 4) ))
# -checks narrows .clang-tidy's list to the two checks; their thresholds and options stay those of
# .clang-tidy. The header filter names the tree's own production headers by their full path
# (the compiler sees them so), so that their inline functions are checked too. A library
# reaches the headers of src/ through its include root in the build tree
# (<build>/include/<library>/, links at the paths below src/): those count as src/ and are
# named by their src/ path.
source_pattern=$(pwd | sed 's/[][\\.*^$+?(){}|]/\\&/g')
build_pattern=$(cd "$build" && pwd | sed 's/[][\\.*^$+?(){}|]/\\&/g')
headers="^($source_pattern/(src|config|languages|tools)|$build_pattern/include/vorlan_[a-z0-9_]+)/"
out=$(printf '%s\n' "$files" | xargs -P "$jobs" -n 8 "$tidy" -quiet -p "$build" \
  -checks='-*,readability-function-cognitive-complexity,readability-braces-around-statements' \
  -header-filter="$headers" 2>&1 |
  sed -E "s#^$build_pattern/include/vorlan_[a-z0-9_]+/#$(pwd)/src/#")
# A header's function is named once for every file that includes it.
findings=$(printf '%s\n' "$out" | grep -E ': (warning|error): .*\[readability-function-cognitive-complexity' | sort -u)
braces=$(printf '%s\n' "$out" | grep -E ': (warning|error): .*\[readability-braces-around-statements' | sort -u)
if [ -n "$findings" ] || [ -n "$braces" ]; then
  [ -n "$findings" ] && printf '%s\n' "$findings" &&
    echo "check_complexity: $(printf '%s\n' "$findings" | wc -l) functions above the threshold; split them"
  [ -n "$braces" ] && printf '%s\n' "$braces" &&
    echo "check_complexity: $(printf '%s\n' "$braces" | wc -l) statements without braces; add them"
  exit 1
fi
# A file clang-tidy could not compile is a failure of its own (its functions went unchecked).
if printf '%s\n' "$out" | grep -q "error: .*\[clang-diagnostic-error\]"; then
  printf '%s\n' "$out" | grep "clang-diagnostic-error"
  exit 1
fi
echo "check_complexity: clean"
