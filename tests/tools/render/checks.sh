# checks.sh, sourced by the renderer's test scripts with the command as $1: `render`, a private work
# folder as the current one (removed at the end), `fail` to count a failed check and
# `report_checks` to end with the count.
set -uo pipefail
render=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
report_checks() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
