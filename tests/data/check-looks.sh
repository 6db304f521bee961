#!/usr/bin/env bash
# check-looks.sh RENDER LOOKS_DIR: every look reads without a warning in the explainer, with all
# seven lines well-formed, and no two looks hold the same seven values.
set -euo pipefail
render=$1 dir=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
shopt -s nullglob
looks=("$dir"/*.txt)
[ ${#looks[@]} -eq 8 ] || fail "expected eight looks in $dir, found ${#looks[@]}"
declare -A seen
for look in "${looks[@]}"; do
  name=$(basename "$look" .txt)
  [[ $name =~ ^[a-z][a-z-]*$ ]] || fail "$name: a look's name is lower-case words joined by hyphens"
  status=0
  account=$("$render" --explain-settings "$look") || status=$?
  [ $status -eq 0 ] || fail "$name: --explain-settings exits $status:"$'\n'"$account"
  ! grep -q 'warning' <<<"$account" || fail "$name has warnings:"$'\n'"$account"
  [ "$(grep -c '(well-formed)$' <<<"$account")" -eq 7 ] || fail "$name: not seven well-formed lines:"$'\n'"$account"
  values=$(sed -n 's/.* gives \(.*\) (well-formed)$/\1/p' <<<"$account" | tr '\n' ' ')
  [ -z "${seen[$values]:-}" ] || fail "$name holds the same values as ${seen[$values]}: $values"
  seen[$values]=$name
done
echo "looks ok: ${#looks[@]}"
