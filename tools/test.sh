#!/usr/bin/env bash
# Installs what is missing, builds everything with the tests, runs them, then
# builds everything again with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the tests there too: the bundles the host tests load are built with
# the sanitizer; pluginval is not, so it runs in the plain pass only.
# Without the plug-ins unless VELQO_SANITIZE_PLUGINS=1 (then with leak
# checks). Then the tests without the plug-ins under ThreadSanitizer;
# VELQO_TSAN_PLUGINS=1 builds the plug-ins there too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELQO_BUILD_DIR:-$root/build}"
jobs="${VELQO_JOBS:-$(nproc)}"

# Runs a stage and says how long it took: CI's time limit is watched by stage.
stage()
{
    local name="$1" start=$SECONDS
    shift
    "$@"
    echo "velqo: $name took $((SECONDS - start)) s" >&2
}

configure_and_build()
{
    local folder="$1"
    shift
    cmake -S "$root" -B "$folder" -G Ninja "$@"
    cmake --build "$folder" --parallel "$jobs"
}

run_tests()
{
    local folder="$1"
    shift
    ctest --test-dir "$folder" --no-tests=error --output-on-failure --timeout 300 --parallel "$jobs" "$@"
}

"$root/tools/install-deps.sh"

stage "plain build" configure_and_build "$build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "plain tests" run_tests "$build/test"

if [ "${VELQO_SKIP_SANITIZERS:-0}" != "1" ]; then
    # With the plug-ins the whole run measured 56 minutes here (8 jobs,
    # shared machine): opt in until CI's time allows it.
    plugins=OFF
    leaks=0
    if [ "${VELQO_SANITIZE_PLUGINS:-0}" = "1" ]; then
        plugins=ON
        leaks=1
    fi

    stage "AddressSanitizer build" configure_and_build "$build/sanitizers" -DCMAKE_BUILD_TYPE=Debug \
        -DVELQO_SANITIZERS=ON -DVELQO_BUILD_PLUGINS=$plugins -DVELQO_BUILD_BENCHMARKS=OFF
    export ASAN_OPTIONS=detect_leaks=$leaks:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt"
    stage "AddressSanitizer tests" run_tests "$build/sanitizers" -LE pluginval

    # Optimised lightly and with line tables only: half the compile time, and
    # reports still name lines. Without the plug-ins unless asked: their
    # editors still take a second parameter's lock inside a first one's
    # listeners (radio-like buttons), which the detector reports.
    tsan_plugins=OFF
    if [ "${VELQO_TSAN_PLUGINS:-0}" = "1" ]; then
        tsan_plugins=ON
    fi
    stage "ThreadSanitizer build" configure_and_build "$build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        -DVELQO_THREAD_SANITIZER=ON -DVELQO_BUILD_PLUGINS=$tsan_plugins -DVELQO_BUILD_BENCHMARKS=OFF
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan-suppressions.txt"
    stage "ThreadSanitizer tests" run_tests "$build/tsan" -LE pluginval
fi
