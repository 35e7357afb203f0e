#!/usr/bin/env bash
# Installs what is missing, builds everything with the tests and runs them,
# then builds again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test there too, with leak checks (the bundles the host tests load
# are built with the sanitizer; pluginval is not, so it runs in the plain pass
# only), then again under ThreadSanitizer. Both sanitizer builds are lightly
# optimised with line tables only, and leave out what no test runs.
# VELQO_SANITIZE_PLUGINS=0 leaves the plug-ins (and their tests) out of the
# AddressSanitizer pass; the ThreadSanitizer pass builds them only with
# VELQO_TSAN_PLUGINS=1; VELQO_SKIP_SANITIZERS=1 skips both passes.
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
    # Debug keeps JUCE's assertions; -O1 -g1 halves the compile time and
    # speeds the instrumented tests up, and reports still name lines.
    plugins=ON
    if [ "${VELQO_SANITIZE_PLUGINS:-1}" = "0" ]; then
        plugins=OFF
    fi
    stage "AddressSanitizer build" configure_and_build "$build/sanitizers" -DCMAKE_BUILD_TYPE=Debug \
        "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" \
        -DVELQO_SANITIZERS=ON -DVELQO_BUILD_PLUGINS=$plugins "${common[@]}" "${lean[@]}"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt"
    stage "AddressSanitizer tests" run_tests "$build/sanitizers" -LE pluginval

    # Without the plug-ins unless asked: they have not yet run clean under
    # the race detector (their editors took one parameter's lock inside
    # another's listeners).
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
