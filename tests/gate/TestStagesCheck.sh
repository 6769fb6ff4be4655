#!/usr/bin/env bash
# ./test after a failed stage: every later stage that does not need it still runs, one that needs it says
# it did not run, and the last line names them all. ./test runs in a copy of the tree whose stages are
# stand-ins that pass or fail as each case says (FAIL_<stage>=status), and record that they ran.
#   tests/gate/TestStagesCheck.sh <source tree>
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/tree
mkdir -p "$tree/tools" "$tree/tests/fuzz" "$work/bin"
cp "$src/test" "$tree/test"
# stand-in NAME PATH: a stage that logs its run and exits with FAIL_<NAME> (0 when unset).
stand_in() {
  cat >"$2" <<STUB
#!/usr/bin/env bash
echo "$1" >>"\$RAN"
exit "\${FAIL_$1:-0}"
STUB
  chmod +x "$2"
}
stand_in setup "$tree/tools/setup"
stand_in layers "$tree/tools/check-layers"
stand_in tidy "$tree/tools/tidy"
stand_in fuzz "$tree/tests/fuzz/run"
stand_in package "$tree/tools/package-check"
cat >"$tree/tools/sanitize" <<'STUB'
#!/usr/bin/env bash
echo "$1" >>"$RAN"
if [ "$1" = asan ]; then exit "${FAIL_asan:-0}"; fi
exit "${FAIL_tsan:-0}"
STUB
chmod +x "$tree/tools/sanitize"
# cmake: configuring passes; building is the "build" stage.
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = --build ]; then
  mkdir -p build
  echo build >>"$RAN"
  exit "${FAIL_build:-0}"
fi
exit 0
STUB
cat >"$work/bin/ctest" <<'STUB'
#!/usr/bin/env bash
echo tests >>"$RAN"
echo "100% tests passed, 0 tests failed out of 1"
exit "${FAIL_tests:-0}"
STUB
chmod +x "$work/bin/cmake" "$work/bin/ctest"

problems=0
# check NAME FAILURES EXPECTED-STATUS EXPECTED-RUNS EXPECTED-LAST-LINE [ARGUMENT]
check() {
  local name=$1 failures=$2 want_status=$3 want_ran=$4 want_last=$5 args=${6:-} status=0 out ran last
  : >"$work/ran"
  # shellcheck disable=SC2086
  out=$(cd "$tree" && env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work" RAN="$work/ran" $failures ./test $args 2>&1) ||
    status=$?
  ran=$(paste -sd' ' "$work/ran")
  last=$(printf '%s\n' "$out" | tail -n 1)
  if [ "$status" != "$want_status" ] || [ "$ran" != "$want_ran" ] || [ "$last" != "$want_last" ]; then
    printf 'case "%s":\n  exit %s, wanted %s\n  ran: %s\n  wanted: %s\n  last line: %s\n  wanted: %s\n' \
      "$name" "$status" "$want_status" "$ran" "$want_ran" "$last" "$want_last" >&2
    problems=1
  fi
}

all="setup layers build tests asan tsan fuzz tidy package"
check "every stage passes" "" 0 "$all" "./test: passed"
check "the sanitizer's tests fail" "FAIL_asan=8" 8 "$all" \
  './test: FAILED at "AddressSanitizer + UBSan: build and tests" (exit 8)'
check "two independent stages fail" "FAIL_tests=8 FAIL_tidy=1" 8 "$all" \
  './test: FAILED at "tests", "clang-tidy, each source once" (exit 8)'
check "the build fails" "FAIL_build=1" 1 "setup layers build asan tsan fuzz tidy" \
  './test: FAILED at "build"; not run: "tests" (needs "build"), "Debian package: build, install, remove" (needs "build") (exit 1)'
check "the set-up fails" "FAIL_setup=100" 100 "setup" \
  './test: FAILED at "set-up"; not run: every later stage (needs "set-up") (exit 100)'
check "quick, its tests fail" "FAIL_tests=8" 8 "setup layers build tests" './test: FAILED at "tests" (exit 8)' --quick
exit $problems
