#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it with the
# repository's .clang-format; lists the files to reformat.
set -u
root=${1:?usage: check_format.sh SOURCE_DIR}
cd "$root" || exit 1
# The format is that of one clang-format major version (Debian 12's, which scripts/lib.sh
# installs): another version formats some constructs differently.
pinned=14
format=$(command -v "clang-format-$pinned" || command -v clang-format) ||
  { echo "clang-format $pinned is not installed (Debian package clang-format-$pinned)"; exit 1; }
major=$("$format" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p' | head -n1)
if [ "$major" != "$pinned" ]; then
  echo "$format is version ${major:-unknown}; the repository is formatted with clang-format $pinned" \
    "(Debian package clang-format-$pinned)"
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  files=$(find src config tools tests bench fuzz languages -name '*.cpp' -o -name '*.h' 2>/dev/null)
fi
bad=0
for f in $files; do
  [ -f "$f" ] || continue
  if ! "$format" --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f ($format -i $f)"
    bad=1
  fi
done
exit $bad
