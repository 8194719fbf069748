#include "launcher_script.h"

namespace {

// Quotes a path for the shell: single quotes, an inner quote as '\''.
QByteArray ShellQuoted(const QString &text) {
    QByteArray out = text.toUtf8();
    out.replace('\'', "'\\''");
    return '\'' + out + '\'';
}

// Starts <root>/current/quenbypc. A version that has reached its login window once (the
// program leaves .launch/good-<folder>) is simply run. A new one is watched: ending before
// the login window counts a failure, and the second failure in a row, or no login window
// within the time limit, switches "current" back to the kept version (the newest other
// version folder) with one atomic rename, notes the version as refused, leaves the notice
// the program shows once, and starts the kept version.
const char kBody[] = R"SH(
# The program restarts itself after an update through this script.
QUENBYPC_LAUNCHER=$(readlink -f "$0")
export QUENBYPC_LAUNCHER
state="$root/.launch"
limit="${QUENBYPC_LAUNCH_LIMIT:-60}"
mkdir -p "$state" || exit 1
current=$(readlink "$root/current") || { echo "quenbypc: no installed version in $root" >&2; exit 1; }
program="$root/$current/quenbypc"
[ -e "$state/good-$current" ] && exec "$program" "$@"
kept=""
for folder in "$root"/quenbypc-*; do
    name=${folder##*/}
    [ -d "$folder" ] && [ -x "$folder/quenbypc" ] && [ "$name" != "$current" ] || continue
    kept=$(printf '%s\n%s\n' "$kept" "$name" | sed '/^$/d' | sort -V | tail -n 1)
done
[ -n "$kept" ] || exec "$program" "$@"

# Running: the process is there and not a zombie waiting to be reaped.
running() {
    s=$(sed 's/.*) //; s/ .*//' "/proc/$1/stat" 2>/dev/null)
    [ -n "$s" ] && [ "$s" != Z ]
}

rollback() {
    ln -sfn "$kept" "$root/.current.rollback" && mv -T "$root/.current.rollback" "$root/current" || exit 1
    version=${current#quenbypc-}
    grep -qxF "$version" "$state/refused" 2>/dev/null || echo "$version" >> "$state/refused"
    echo "$version" > "$state/notice"
    touch "$state/good-$kept"
    rm -f "$state/failures-$current"
    sync
    exec "$root/$kept/quenbypc" "$@"
}

"$program" "$@" &
pid=$!
waited=0
while running "$pid"; do
    if [ -e "$state/good-$current" ]; then
        rm -f "$state/failures-$current"
        wait "$pid"
        exit $?
    fi
    if [ "$waited" -ge "$limit" ]; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        rollback "$@"
    fi
    sleep 1
    waited=$((waited + 1))
done
wait "$pid"
status=$?
if [ -e "$state/good-$current" ]; then
    rm -f "$state/failures-$current"
    exit "$status"
fi
failures=$(($(cat "$state/failures-$current" 2>/dev/null || echo 0) + 1))
[ "$failures" -ge 2 ] && rollback "$@"
echo "$failures" > "$state/failures-$current"
sync
exit "$status"
)SH";

} // namespace

QByteArray LauncherScript(const QString &root) {
    return QByteArray("#!/bin/sh\n# quenbypc launcher of the per-user install (written by quenbypc-admin install).\n") +
           "root=" + ShellQuoted(root) + '\n' + kBody;
}
