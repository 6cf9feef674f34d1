# Small source trees for the checks of the tree (check-layers,
# check-files): sourced by their tests with the check as $check.
#   tree FORMAT "path|text" ...  makes a fresh tree, appending each text to
#                                its file through the printf FORMAT;
#   expect CODE NAME [WORDS]     runs the check on it and wants exit CODE,
#                                and, for a failure, a line holding WORDS;
#   expect_bypasses FILE PAIR "code|words" ...
#                                for each case, a tree of FILE holding the
#                                code (with the clean PAIR beside it) that
#                                fails with a line "FILE:1: words";
#   finish                       prints the tally; false when any failed.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
cases=0

tree() {
  local format=$1 pair f text
  shift
  rm -rf "$tmp/t"; mkdir -p "$tmp/t"
  for pair in "$@"; do
    f=${pair%%|*} text=${pair#*|}
    mkdir -p "$tmp/t/$(dirname "$f")"
    # shellcheck disable=SC2059
    printf "$format" "$text" >> "$tmp/t/$f"
  done
}
expect() {
  local out rc
  cases=$((cases + 1))
  out=$("$check" "$tmp/t" 2>&1); rc=$?
  if [ "$rc" -ne "$1" ]; then
    echo "FAIL $2: exit $rc, expected $1"; echo "$out"; failures=$((failures + 1))
  elif [ "$1" -ne 0 ] && ! grep -qF -- "$3" <<<"$out"; then
    echo "FAIL $2: no line names $3"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok   $2"
  fi
}
expect_bypasses() {
  local file=$1 clean=$2 c code why
  shift 2
  for c in "$@"; do
    code=${c%%|*} why=${c#*|}
    tree '%s\n' "$file|$code" "$clean"
    expect 1 "$code" "$file:1: $why"
  done
}
finish() {
  echo "$((cases - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
