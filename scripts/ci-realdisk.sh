#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real-disk tier: the application's disk layer against the real udisksd, on loop devices, inside a
# user-mode Linux guest (the host's kernel has no partitions on loop devices, no device-mapper, no vfat).
# Installs the tier's packages, builds (the README's build in build/, or the one given), boots the guest on
# the host's own root file system, runs the cases (tests/realdisk/cases.sh, through CTest's realdisk label)
# in it and powers it off. Fails on any failing case that is not a known failure, and when the guest does
# not start.
#
#   scripts/ci-realdisk.sh [--build-dir DIR] [CASE...]
#
# DIR is an already configured build of this tree (default: build/, configured and built as the README's
# commands do). CASEs are names from `tests/realdisk/cases.sh list`; all of them by default.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD

# Cases that fail on main until the fault they show is mended; the run reports them but does not fail.
known_failures_file=tests/realdisk/known-failures

packages=(
    user-mode-linux kmod udev dbus
    udisks2 udisks2-lvm2 libblockdev-crypto2
    cryptsetup-bin lvm2 dosfstools e2fsprogs fdisk mtools util-linux binutils
)

usage() {
    echo "usage: scripts/ci-realdisk.sh [--build-dir DIR] [CASE...]" >&2
    exit 2
}

build_dir=""
cases=()
while [ $# -gt 0 ]; do
    case $1 in
        --build-dir) [ $# -ge 2 ] || usage; build_dir=$2; shift 2 ;;
        -*) usage ;;
        *) cases+=("$1"); shift ;;
    esac
done

install_packages() {
    local missing=() package sudo=""
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

fail() {
    echo "==== REAL-DISK TIER FAILED: $*" >&2
    exit 1
}

# The guest mounts its own memory on the folders where the services keep state, so that nothing of theirs is
# written to this machine; on the shared root file system those folders must exist.
make_state_folders() {
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo mkdir -p /etc/lvm/archive /etc/lvm/backup /var/lib/udisks2 /media
}

install_packages
make_state_folders
if [ -z "$build_dir" ]; then
    scripts/build.sh
    build_dir=build
else
    cmake --build "$build_dir" -j "$(nproc)"
fi
build_dir=$(realpath "$build_dir")
[ -x "$build_dir/tests/realdisk/tovak-realdisk" ] || fail "$build_dir has no tests/realdisk/tovak-realdisk"

command -v linux.uml >/dev/null || fail "the guest cannot start: linux.uml is missing (package user-mode-linux)"

share=$(mktemp -d /tmp/tovak-realdisk.XXXXXX)
guest_pid=""
end_guest() {
    if [ -n "$guest_pid" ] && kill -0 "$guest_pid" 2>/dev/null; then
        kill "$guest_pid" 2>/dev/null || true
        wait "$guest_pid" 2>/dev/null || true
    fi
    rm -rf "$share"
}
trap end_guest EXIT

started=$SECONDS
echo "== booting the guest (shared folder $share)"
linux.uml mem=1G rootfstype=hostfs rootflags=/ rw init="$tree/tests/realdisk/guest-init.sh" \
    con=null con0=null,fd:2 uml_dir="$share" tovak_realdisk_share="$share" \
    </dev/null >/dev/null 2>"$share/console.log" &
guest_pid=$!

guest_says() {
    echo "-- the guest's console (its panic, if any, and the last lines):"
    grep -m 1 -i "panic" "$share/console.log" | sed 's/^/   /'  || true
    tail -n 15 "$share/console.log" | sed 's/^/   /'
    echo "-- the guest's log (last lines):"
    tail -n 30 "$share/guest.log" 2>/dev/null | sed 's/^/   /'
}

# Waits until FILE exists, at most SECONDS; fails with REASON if the guest ends or time runs out first.
wait_for_file() {
    local file=$1 seconds=$2 reason=$3 deadline=$((SECONDS + $2))
    until [ -e "$file" ]; do
        if [ -e "$share/failed" ]; then
            guest_says
            fail "the guest cannot start: $(cat "$share/failed")"
        fi
        if ! kill -0 "$guest_pid" 2>/dev/null; then
            guest_says
            fail "$reason: the guest ended"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            guest_says
            fail "$reason: nothing after $seconds s"
        fi
        sleep 0.2
    done
}

wait_for_file "$share/ready" 90 "the guest cannot start"
echo "== guest up in $((SECONDS - started)) s: udisks2 $(dpkg-query -W -f='${Version}' udisks2)"

# The cases, through CTest, one after the other (they share the guest's daemon and loop devices).
filter=""
if [ ${#cases[@]} -gt 0 ]; then
    filter="^realdisk\\.($(IFS='|'; echo "${cases[*]}"))\$"
fi
mkdir -p "$share/commands"
cat >"$share/commands/10-cases.sh.new" <<EOF
cd '$build_dir' && rm -f Testing/Temporary/LastTestsFailed.log && ctest -C realdisk -L realdisk ${filter:+-R '$filter'} --no-tests=error --verbose
EOF
mv "$share/commands/10-cases.sh.new" "$share/commands/10-cases.sh"
touch "$share/commands/10-cases.out"
# CTest's verbose lines, without the test number that it puts before each and the command and environment
# that it repeats for each case.
tail -n +1 -f "$share/commands/10-cases.out" --pid "$guest_pid" |
    sed -u -e 's/^[0-9]*: //' \
        -e '/^Test command:\|^Working Directory:\|^Environment variables:\|^ TOVAK_REALDISK_\|^Test timeout computed/d' &
tail_pid=$!
wait_for_file "$share/commands/10-cases.status" 600 "the cases did not end"
sleep 0.5
kill "$tail_pid" 2>/dev/null || true
wait "$tail_pid" 2>/dev/null || true
status=$(cat "$share/commands/10-cases.status")

touch "$share/commands/poweroff"
for _ in $(seq 50); do kill -0 "$guest_pid" 2>/dev/null || break; sleep 0.2; done
# What the services said, kept beside CTest's own log.
cp "$share/guest.log" "$build_dir/Testing/Temporary/realdisk-guest.log"

# Which cases failed: CTest's own list, "NUMBER:realdisk.NAME" a line.
failed=$(sed -n 's/^[0-9]*:realdisk\.//p' "$build_dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
[ "$status" -eq 0 ] || [ -n "$failed" ] || fail "CTest failed in the guest (status $status) and names no case"
known=""
[ -f "$known_failures_file" ] && known=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$known_failures_file" | awk '{print $1}')

# A case whose disk could not even be built fails the run, known or not: it did not show the fault.
setup_failed=$(sed -n 's/^\([0-9]*: \)\{0,1\}=== \([a-z0-9_]*\): SETUP FAILED$/\2/p' "$share/commands/10-cases.out")
unexpected=()
known_failed=()
for name in $failed; do
    if grep -qxF "$name" <<<"$known" && ! grep -qxF "$name" <<<"$setup_failed"; then
        known_failed+=("$name")
    else
        unexpected+=("$name")
    fi
done
ran=$(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: realdisk\.\([a-z0-9_]*\) .*/\1/p' "$share/commands/10-cases.out")
now_passing=()
for name in $known; do
    grep -qE "^${name}[[:space:]]+at random" "$known_failures_file" && continue
    if grep -qxF "$name" <<<"$ran" && ! grep -qxF "$name" <<<"$failed"; then now_passing+=("$name"); fi
done

echo "==== real-disk tier: $((SECONDS - started)) s"
if [ ${#known_failed[@]} -gt 0 ]; then
    echo "!!!! KNOWN FAILURES ($known_failures_file): faults not mended on this tree yet"
    for name in "${known_failed[@]}"; do
        echo "!!!!   $(grep -E "^$name([[:space:]]|\$)" "$known_failures_file")"
    done
fi
if [ ${#now_passing[@]} -gt 0 ]; then
    echo "!!!! listed as known failures but PASSED: take them off $known_failures_file: ${now_passing[*]}"
fi
[ ${#unexpected[@]} -eq 0 ] || fail "cases failed: ${unexpected[*]}"
echo "==== real-disk tier passed"
