#!/usr/bin/env bash
# Fails when a program or library in DIR has a run-path entry that is empty
# or relative: the loader would then look for libraries in whatever folder
# the program is started from.
set -euo pipefail
dir=${1:?usage: check-runpath.sh DIR}
bad=0
checked=0
for f in "$dir"/*; do
  [ -f "$f" ] || continue
  head -c 4 "$f" 2>/dev/null | grep -q $'^\x7fELF' || continue
  checked=$((checked + 1))
  paths=$(readelf -d "$f" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  [ -n "$paths" ] || continue
  while IFS= read -r line; do
    # Split on ':' keeping empty entries (a leading, trailing or doubled ':').
    IFS=: read -r -a entries <<<"$line:"
    for e in "${entries[@]}"; do
      case "$e" in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        *)
          echo "$(basename "$f"): run path \"$line\" has the entry \"$e\"" >&2
          bad=1
          ;;
      esac
    done
  done <<<"$paths"
done
if [ "$checked" -eq 0 ]; then
  echo "no programs or libraries in $dir" >&2
  exit 1
fi
exit $bad
