#!/usr/bin/env bash
# Validates one built VST3 bundle with pluginval at strictness 10, as CTest's
# "pluginval.<product>" tests do.
#
#   tools/pluginval.sh <validator> <plug-in binary inside the bundle> <editor tests: 0 or 1> [pluginval options...]
#
# Passes only when the validator exits with 0 and ends with "SUCCESS" (a crash
# after the last test is a failure). Exits with 77, which CTest reports as
# skipped, when the validator is not there. The plug-ins get an application-
# data folder of their own, so that nothing of the user's is read or written.
set -uo pipefail

validator="$1"
binary="$2"
editorTests="$3"
shift 3

if [ ! -x "$validator" ]; then
    echo "pluginval not found at '$validator' (set VELQO_PLUGINVAL): skipped"
    exit 77
fi

bundle="$(dirname "$(dirname "$(dirname "$binary")")")"
appData="$(mktemp -d "${TMPDIR:-/tmp}/velqo-pluginval-XXXXXX")"
log="$appData/pluginval.log"
trap 'rm -rf "$appData"' EXIT

command=("$validator" --strictness-level 10 "$@")
if [ "$editorTests" = "1" ]; then
    command=(xvfb-run -a "${command[@]}")
else
    command+=(--skip-gui-tests)
fi

VELQO_APP_DATA_BASE="$appData" "${command[@]}" --validate "$bundle" > "$log" 2>&1
status=$?
cat "$log"

if [ "$status" -ne 0 ] || [ "$(tail -n 1 "$log" | tr -d '\r')" != "SUCCESS" ]; then
    echo "pluginval failed on $bundle (exit status $status)"
    exit 1
fi
