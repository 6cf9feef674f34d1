# Small source trees for the checks of the tree (check-layers,
# check-files, check-lifetime, check-clock): sourced by their tests with
# the check as $check.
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

# Built trees, for the checks that judge the built code (their second
# argument): the small tree's sources compiled by ninja as CMake would, so
# that the check reads the same depfiles and objects it reads in a build.
#   built_prelude=TEXT               the includes every source starts with
#                                    (compiled once); empty: each text is a
#                                    whole file;
#   built_tree NAME "path|code" ...  makes tree $tmp/NAME and its build
#                                    folder $tmp/NAME.build; each code (\n
#                                    for a new line) is the body of a
#                                    function after the prelude, or a whole
#                                    file for a header or without prelude;
#                                    each top folder's objects are a
#                                    library the program src/app/zyl links,
#                                    but tests/ and bench/, which only a
#                                    test program links;
#   build_trees NAME ...             compiles them, four sources at a time;
#   expect_built CODE NAME [WORDS...] runs "$check TREE BUILD" on it and
#                                    wants exit CODE and a line holding each
#                                    WORDS;
#   expect_unreadable_builds         a Make build, a build of nothing and no
#                                    build at all: each refused with exit 2
#                                    and its reason, not judged.
built_prelude=''
built_flags="-std=c++20 -fPIC $(pkg-config --cflags Qt6Widgets Qt6Svg Qt6PrintSupport sndfile fftw3 2>/dev/null)"
built_tree() {
  local name=$1 pair f text obj top libs='' tests=''
  shift
  rm -rf "$tmp/$name" "$tmp/$name.build"; mkdir -p "$tmp/$name" "$tmp/$name.build"
  {
    printf 'rule cxx\n  command = c++ %s -I../%s/src -MD -MF $out.d -c $in -o $out\n  deps = gcc\n  depfile = $out.d\n' "$built_flags" "$name"
    printf 'rule CXX_STATIC_LIBRARY_LINKER__t_Release\n  command = rm -f $out && ar qc $out $in\n'
    printf 'rule CXX_EXECUTABLE_LINKER__t_Release\n  command = touch $out\n'
  } > "$tmp/$name.build/build.ninja"
  declare -A objects=()
  for pair in "$@"; do
    f=${pair%%|*} text=${pair#*|}
    mkdir -p "$tmp/$name/$(dirname "$f")"
    case "$f" in
      *.h) printf '%b\n' "$text" > "$tmp/$name/$f"; continue ;;
    esac
    if [ -n "$built_prelude" ]; then
      printf '#include "%s"\nvoid bypass_%s(const QString& path, const char* name)\n{\n%b\n}\n' \
        "$tmp/prelude/prelude.h" "$(basename "${f%%.*}")" "$text" > "$tmp/$name/$f"
    else
      printf '%b\n' "$text" > "$tmp/$name/$f"
    fi
    obj="${f%/*}/CMakeFiles/t.dir/${f##*/}.o"
    printf 'build %s: cxx ../%s/%s\n' "$obj" "$name" "$f" >> "$tmp/$name.build/build.ninja"
    top=${f%%/*}
    objects[$top]+=" $obj"
  done
  # As CMake links them: each top folder's objects a library, the program
  # linking every library but the tests' own, a test program linking all.
  for top in "${!objects[@]}"; do
    case "$top" in
      tests | bench) tests+=${objects[$top]} ;;
      *) printf 'build %s/lib%s.a: CXX_STATIC_LIBRARY_LINKER__t_Release%s\n' "$top" "$top" "${objects[$top]}" >> "$tmp/$name.build/build.ninja"
         libs+=" $top/lib$top.a" ;;
    esac
  done
  printf 'build src/app/zyl: CXX_EXECUTABLE_LINKER__t_Release |%s\n' "$libs" >> "$tmp/$name.build/build.ninja"
  [ -z "$tests" ] || printf 'build tests/test_t: CXX_EXECUTABLE_LINKER__t_Release%s |%s\n' "$tests" "$libs" >> "$tmp/$name.build/build.ninja"
}
build_trees() {
  local name
  if [ -n "$built_prelude" ] && [ ! -e "$tmp/prelude/prelude.h.gch" ]; then
    mkdir -p "$tmp/prelude"
    printf '%s\n' "$built_prelude" > "$tmp/prelude/prelude.h"
    # shellcheck disable=SC2086
    c++ $built_flags -x c++-header "$tmp/prelude/prelude.h" -o "$tmp/prelude/prelude.h.gch"
  fi
  for name in "$@"; do
    ninja -C "$tmp/$name.build" -j4 >"$tmp/$name.build/log" 2>&1 || { echo "FAIL $name does not compile"; cat "$tmp/$name.build/log"; }
  done
}
expect_built() {
  local out rc want=$1 name=$2 words
  shift 2
  cases=$((cases + 1))
  out=$("$check" "$tmp/$name" "$tmp/$name.build" 2>&1); rc=$?
  if [ "$rc" -ne "$want" ]; then
    echo "FAIL $name: exit $rc, expected $want"; echo "$out"; failures=$((failures + 1)); return
  fi
  for words in "$@"; do
    if ! grep -qF -- "$words" <<<"$out"; then
      echo "FAIL $name: no line names $words"; echo "$out"; failures=$((failures + 1)); return
    fi
  done
  echo "ok   $name"
}
expect_unreadable_builds() {
  rm -rf "$tmp/unread" "$tmp/unread.build"; mkdir -p "$tmp/unread/src" "$tmp/unread.build/CMakeFiles"
  printf 'int x;\n' > "$tmp/unread/src/X.cpp"
  : > "$tmp/unread.build/Makefile"; : > "$tmp/unread.build/CMakeCache.txt"
  expect_built 2 unread "is a Make build" "configure it with -G Ninja" "cannot judge the built code"
  rm -rf "$tmp/unread.build"; mkdir -p "$tmp/unread.build"
  printf 'rule cc\n  command = true\n' > "$tmp/unread.build/build.ninja"
  expect_built 2 unread "links no program"
  rm -rf "$tmp/unread.build"
  expect_built 2 unread "no build folder"
}
