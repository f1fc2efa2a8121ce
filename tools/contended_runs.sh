#!/usr/bin/env bash
# Runs a GoogleTest program RUNS times on one core shared with busy loops: a test whose verdict
# depends on how fast its steps run fails here now and then. Each run is a fresh process of the
# program; with --each-test each test gets a fresh process of its own in every run, as CTest runs
# them (slower, but a test's start then pays for the program's). Prints each test that failed,
# with its count, and a last line of totals; the output of failed runs is kept in --keep.
# Usage: tools/contended_runs.sh PROGRAM RUNS [--core N] [--loops N] [--filter PATTERN]
#                                [--each-test] [--keep FOLDER] [--progress FILE]
#                                [-- PROGRAM-ENVIRONMENT...]
#   --progress FILE: the run under way and the failures so far are written to FILE.
#   e.g. tools/contended_runs.sh build/tests/shell/window_test 150 --core 5 --loops 3
#        tools/contended_runs.sh build/tests/shell/window_size_test 150 -- QT_SCALE_FACTOR=2
set -euo pipefail

usage() {
    sed -n 's/^# \{0,1\}//; /^Usage:/,/^$/p' "$0" >&2
    exit 2
}
[ $# -ge 2 ] || usage
program=$(realpath "$1")
runs=$2
shift 2
core=$(($(nproc) - 1))
loops=3
filter='*'
keep=''
progress=''
each_test=no
while [ $# -gt 0 ]; do
    case $1 in
    --each-test) each_test=yes; shift; continue ;;
    --core) core=$2 ;;
    --loops) loops=$2 ;;
    --filter) filter=$2 ;;
    --keep) keep=$2 ;;
    --progress) progress=$2 ;;
    --) shift; break ;;
    *) usage ;;
    esac
    shift 2
done
environment=("$@")
[ -z "$keep" ] || mkdir -p "$keep"

# The program's tests, as --gtest_list_tests gives them: suites flush left, tests indented.
mapfile -t tests < <(env "${environment[@]}" "$program" --gtest_filter="$filter" --gtest_list_tests |
    awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
[ ${#tests[@]} -gt 0 ] || { echo "contended_runs.sh: $program lists no tests" >&2; exit 1; }
test_count=${#tests[@]}
if [ "$each_test" = no ]; then
    all=$(IFS=:; echo "${tests[*]}")
    tests=("$all")
fi

busy=()
stop_loops() {
    [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
}
trap stop_loops EXIT
for ((loop = 0; loop < loops; ++loop)); do
    taskset -c "$core" sh -c 'while :; do :; done' &
    busy+=($!)
done

declare -A failures=()
failed_runs=0
output=$(mktemp)
for ((run = 1; run <= runs; ++run)); do
    [ -z "$progress" ] || echo "run $run of $runs, $failed_runs failed so far" >"$progress"
    for test in "${tests[@]}"; do
        if ! env "${environment[@]}" taskset -c "$core" "$program" --gtest_filter="$test" \
            >"$output" 2>&1; then
            failed_runs=$((failed_runs + 1))
            [ -z "$keep" ] || cp "$output" "$keep/run$run.${test:0:100}.log"
            # The tests that failed, as the program's summary names them.
            while read -r name; do
                failures[$name]=$((${failures[$name]:-0} + 1))
            done < <(sed -n 's/^\[  FAILED  \] \([^ ]*\)$/\1/p' "$output" | sort -u)
            grep -q '^\[  FAILED  \] [^ ]*$' "$output" || failures["(no test named)"]=$((${failures["(no test named)"]:-0} + 1))
        fi
    done
done
rm -f "$output"
for test in "${!failures[@]}"; do
    echo "failed ${failures[$test]} of $runs: $test"
done
echo "$(basename "$program") ${environment[*]}: $test_count tests, $runs runs" \
    "($([ "$each_test" = yes ] && echo "a process per test" || echo "a process per run"))" \
    "on core $core with $loops busy loops: $failed_runs failed processes"
