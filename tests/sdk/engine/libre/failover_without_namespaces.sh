#!/bin/sh
# The failover program, where it cannot make its network and mount namespaces (run without
# CAP_SYS_ADMIN), ends as skipped for a missing part (exit 200, which CTest counts as skipped),
# and fails under CI=true; a program that skips otherwise passes in CTest's count.
program="$1"
without_namespaces() { setpriv --bounding-set -sys_admin -- "$@"; }
if ! without_namespaces true 2>/dev/null; then
    # This runner cannot give the right up (not root): it has no right to make them anyway.
    without_namespaces() { "$@"; }
fi
status=0
(unset CI; without_namespaces "$program" >/dev/null 2>&1) || status=$?
if [ "$status" -ne 200 ]; then
    echo "without namespaces: exit $status, not 200 (skipped for a missing part)"
    exit 1
fi
status=0
(CI=true; export CI; without_namespaces "$program" >/dev/null 2>&1) || status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 200 ]; then
    echo "without namespaces under CI=true: exit $status, not a failure"
    exit 1
fi
exit 0
