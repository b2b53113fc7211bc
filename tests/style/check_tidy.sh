#!/usr/bin/env bash
# check_tidy.sh SOURCE_DIR BUILD_DIR [BASE]: runs clang-tidy with the repository's .clang-tidy
# on the lines of C++ files changed since BASE and fails on any finding. BASE: the argument,
# else VORLAN_TIDY_BASE (CI: the first commit of the pushed range), else the merge-base with
# main, else the last commit (HEAD~1). Only files the build compiles are checked (the build's
# compile_commands.json); headers are checked through them.
set -u
root=${1:?usage: check_tidy.sh SOURCE_DIR BUILD_DIR [BASE]}
build=${2:?usage: check_tidy.sh SOURCE_DIR BUILD_DIR [BASE]}
cd "$root" || exit 1

missing() {
  echo "check_tidy: $1 is not installed"
  [ "${VORLAN_REQUIRE_ALL:-}" = 1 ] && exit 1
  exit 77
}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy) || missing "clang-tidy (Debian package clang-tidy)"
diff_tool=$(command -v clang-tidy-diff-14.py || command -v clang-tidy-diff) ||
  missing "clang-tidy-diff (Debian package clang-tidy)"
[ -f "$build/compile_commands.json" ] || { echo "check_tidy: $build/compile_commands.json is missing"; exit 1; }
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "check_tidy: not a git work tree"; exit 77; }

base=${3:-${VORLAN_TIDY_BASE:-}}
if [ -z "$base" ]; then
  base=$(git merge-base HEAD main 2>/dev/null || true)
  [ "$base" = "$(git rev-parse HEAD)" ] && base=
  [ -n "$base" ] || base=$(git rev-parse -q --verify HEAD~1 || true)
fi
[ -n "$base" ] || { echo "check_tidy: no base to compare with"; exit 0; }
echo "check_tidy: lines changed since $(git rev-parse --short "$base")"

# Changed lines of C++ files (committed and not), as a unified diff without context.
changes=$(git diff -U0 "$base" -- '*.cpp' '*.h')
[ -n "$changes" ] || { echo "check_tidy: no C++ lines changed"; exit 0; }
diff_file=$(mktemp) || exit 1
trap 'rm -f "$diff_file"' EXIT
printf '%s\n' "$changes" >"$diff_file"
jobs=$(( $(nproc 2>/dev/null || echo 4) > 4 ? 4 : $(nproc 2>/dev/null || echo 4) ))
out=$(python3 "$diff_tool" <"$diff_file" -p1 -path "$build" -clang-tidy-binary "$tidy" -j "$jobs" -quiet 2>&1)
# clang-tidy keeps a finding when one of its notes lies on a changed line (a function's
# complexity when any line inside it changed); only findings on the changed lines count.
findings=$(printf '%s\n' "$out" | python3 -c '
import re, sys
changed = {}
name = None
for line in open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines():
    if line.startswith("+++ "):
        name = line[6:] if line.startswith("+++ b/") else None
    elif line.startswith("@@") and name:
        found = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)
        start, count = int(found.group(1)), int(found.group(2) or 1)
        changed.setdefault(name, set()).update(range(start, start + count))
root = sys.argv[2].rstrip("/") + "/"
# A library reaches the headers of src/ through links in its include root in the build tree
# (<build>/include/<library>/<path below src/>): such a header is the file below src/.
library_root = re.compile("^" + re.escape(sys.argv[3].rstrip("/")) + r"/include/vorlan_[a-z0-9_]+/")
for line in sys.stdin:
    found = re.match(r"(\S+?):(\d+):\d+: (warning|error): ", line)
    if not found:
        continue
    path = library_root.sub(root + "src/", found.group(1), count=1)
    path = path[len(root):] if path.startswith(root) else path
    if int(found.group(2)) in changed.get(path, ()):
        sys.stdout.write(line)
' "$diff_file" "$(pwd)" "$(cd "$build" && pwd)") || { echo "check_tidy: the findings could not be read"; exit 1; }
if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "check_tidy: findings on changed lines (fix them or keep to the conventions)"
  exit 1
fi
# A file clang-tidy could not compile is a failure of its own (its findings cannot be read).
if printf '%s\n' "$out" | grep -q "error: .*\[clang-diagnostic-error\]"; then
  printf '%s\n' "$out" | grep "clang-diagnostic-error"
  exit 1
fi
echo "check_tidy: clean"
