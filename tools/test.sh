#!/usr/bin/env bash
# Installs what is missing, builds everything with the tests and runs them,
# then builds again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the tests there too, then the tests without the plug-ins under
# ThreadSanitizer. The sanitizer builds leave out what no test runs.
# VELQO_SANITIZE_PLUGINS=1 builds the plug-ins into the AddressSanitizer pass
# and runs every test but pluginval there, with leak checks (the bundles the
# host tests load are built with the sanitizer; pluginval is not, so it runs
# in the plain pass only); VELQO_TSAN_PLUGINS=1 builds them into the
# ThreadSanitizer pass. VELQO_SKIP_SANITIZERS=1 skips both passes.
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

# lld links the large test programs and bundles several times faster than
# the default linker.
common=(-DVELQO_LINKER=lld)
# What the sanitizer passes leave out: the benchmarks and the contact-sheet
# programs no test runs.
lean=(-DVELQO_BUILD_BENCHMARKS=OFF -DVELQO_BUILD_CONTACT_SHEETS=OFF)

stage "plain build" configure_and_build "$build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${common[@]}"
stage "plain tests" run_tests "$build/test"

if [ "${VELQO_SKIP_SANITIZERS:-0}" != "1" ]; then
    # With the plug-ins the whole run measured about 29 minutes by estimate
    # on CI's machine, too close to its limit: opt in until it fits. They
    # are then compiled at -O1 -g1, which halves the time of their tests
    # (Debug still, JUCE's assertions on); without them -O0 builds faster.
    plugins=OFF
    leaks=0
    debug_flags="-g"
    if [ "${VELQO_SANITIZE_PLUGINS:-0}" = "1" ]; then
        plugins=ON
        leaks=1
        debug_flags="-O1 -g1"
    fi
    stage "AddressSanitizer build" configure_and_build "$build/sanitizers" -DCMAKE_BUILD_TYPE=Debug \
        "-DCMAKE_CXX_FLAGS_DEBUG=$debug_flags" "-DCMAKE_C_FLAGS_DEBUG=$debug_flags" \
        -DVELQO_SANITIZERS=ON -DVELQO_BUILD_PLUGINS=$plugins "${common[@]}" "${lean[@]}"
    export ASAN_OPTIONS=detect_leaks=$leaks:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt"
    stage "AddressSanitizer tests" run_tests "$build/sanitizers" -LE pluginval

    # Without the plug-ins unless asked: with them the run does not fit yet
    # either, and their editors' lock-order mends have not had a whole pass.
    tsan_plugins=OFF
    if [ "${VELQO_TSAN_PLUGINS:-0}" = "1" ]; then
        tsan_plugins=ON
    fi
    stage "ThreadSanitizer build" configure_and_build "$build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        -DVELQO_THREAD_SANITIZER=ON -DVELQO_BUILD_PLUGINS=$tsan_plugins "${common[@]}" "${lean[@]}"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan-suppressions.txt"
    stage "ThreadSanitizer tests" run_tests "$build/tsan" -LE pluginval
fi
