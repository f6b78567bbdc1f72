#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PID 1 of the real-disk tier's guest: a user-mode Linux kernel whose root file system is the host's own
# (hostfs), so that the guest runs the host's programs with a kernel that has partitions on loop devices,
# device-mapper and vfat. It starts the system bus, udev and udisksd with everything they write kept in
# the guest's memory, then runs the command files that the host puts into the shared folder.
#
# The kernel's command line gives the shared folder as tovak_realdisk_share=DIR. There:
#   guest.log            what this script and the services said
#   ready                written once udisksd answers on the system bus
#   failed               why the guest could not start the services (then it powers off)
#   commands/NAME.sh     run once each, in name order, with the output to NAME.out and the exit status
#                        to NAME.status (written last)
#   commands/poweroff    ends the guest
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
share=${tovak_realdisk_share:-}

power_off() {
    sync
    # PID 1 may not exit: the kernel would panic. --force twice makes systemctl call reboot(2) itself.
    systemctl --force --force poweroff
    sleep 5
}

fail() {
    echo "$*" >"$share/failed"
    echo "guest: $*"
    power_off
}

[ -d "$share" ] || { echo "guest: no shared folder (tovak_realdisk_share=$share)" >&2; power_off; }
exec >>"$share/guest.log" 2>&1
echo "guest: $(uname -r) started"

# The kernel's file systems (it may have mounted devtmpfs itself), and the links in /dev that udev does not
# make: the shell's <(...) needs /dev/fd.
mount_kernel_file_systems() {
    mount -t proc proc /proc && mount -t sysfs sysfs /sys && { mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev; } &&
        mkdir -p /dev/pts /dev/shm && mount -t devpts devpts /dev/pts &&
        ln -sfn /proc/self/fd /dev/fd && ln -sf /proc/self/fd/0 /dev/stdin && ln -sf /proc/self/fd/1 /dev/stdout &&
        ln -sf /proc/self/fd/2 /dev/stderr
}

# Everything the services and the tools write goes to the guest's memory, never to the host.
mount_scratch_folders() {
    local folder
    for folder in /dev/shm /run /media /etc/lvm/archive /etc/lvm/backup /var/lib/udisks2; do
        mkdir -p "$folder" && mount -t tmpfs tmpfs "$folder" || return 1
    done
}

# The package's modules are not where modprobe looks for the running kernel's: a wrapper points it there,
# for the kernel's own requests as well.
load_modules() {
    local modules="$share/modules" module
    mkdir -p "$modules/lib/modules"
    ln -sfn "/usr/lib/uml/modules/$(uname -r)" "$modules/lib/modules/$(uname -r)"
    printf '#!/bin/sh\nexec /sbin/modprobe -d %s "$@"\n' "$modules" >"$share/modprobe"
    chmod +x "$share/modprobe"
    echo "$share/modprobe" >/proc/sys/kernel/modprobe
    for module in loop dm-mod dm-crypt dm-snapshot vfat nls_cp437 nls_iso8859-1 nls_utf8 xts algif_skcipher; do
        "$share/modprobe" "$module" || return 1
    done
}

# The system bus with the host's policies; the copy names the policy folder absolutely (the original names it
# relative to itself), runs as root and starts no service on demand: udisksd is started below.
start_system_bus() {
    mkdir -p /run/dbus
    sed -e '/<user>/d' -e '/<pidfile>/d' -e '/<standard_system_servicedirs/d' \
        -e 's|<includedir>system.d</includedir>|<includedir>/usr/share/dbus-1/system.d</includedir>|' \
        /usr/share/dbus-1/system.conf >/run/dbus/system.conf
    dbus-daemon --config-file=/run/dbus/system.conf --nofork &
    wait_for 50 test -S /run/dbus/system_bus_socket
}

start_udev() {
    /lib/systemd/systemd-udevd &
    wait_for 50 udevadm control --ping && udevadm trigger --action=add --subsystem-match=block && udevadm settle
}

start_udisks() {
    /usr/libexec/udisks2/udisksd &
    wait_for 100 dbus-send --system --print-reply --dest=org.freedesktop.UDisks2 /org/freedesktop/UDisks2/Manager \
        org.freedesktop.DBus.Properties.Get string:org.freedesktop.UDisks2.Manager string:Version
}

# Runs the command until it succeeds, at most TRIES times a tenth of a second apart.
wait_for() {
    local tries=$1
    shift
    until "$@" >/dev/null 2>&1; do
        [ $((tries -= 1)) -gt 0 ] || return 1
        sleep 0.1
    done
}

run_commands() {
    local command
    mkdir -p "$share/commands"
    while [ ! -e "$share/commands/poweroff" ]; do
        for command in "$share"/commands/*.sh; do
            [ -e "$command" ] && [ ! -e "${command%.sh}.status" ] || continue
            echo "guest: running $(basename "$command")"
            TOVAK_REALDISK_GUEST=1 bash "$command" >"${command%.sh}.out" 2>&1
            echo $? >"${command%.sh}.status.new" && mv "${command%.sh}.status.new" "${command%.sh}.status"
        done
        sleep 0.2
    done
}

mount_kernel_file_systems || fail "could not mount proc, sysfs and devtmpfs"
mount_scratch_folders || fail "could not mount the scratch folders"
load_modules || fail "could not load the kernel modules (loop, device-mapper, dm-crypt, vfat)"
start_system_bus || fail "the system bus did not start"
start_udev || fail "udev did not start"
start_udisks || fail "udisksd did not come onto the system bus"
echo "guest: services up"
touch "$share/ready"
run_commands
echo "guest: powering off"
power_off
