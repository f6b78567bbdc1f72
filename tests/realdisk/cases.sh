#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cases of the real-disk tier: each builds a disk on a loop device, runs one of the application's disk
# flows on it through tovak-realdisk, and checks the outcome with the system's own tools (blkid, fdisk, the
# mount table, the holders in sysfs), printing what they said. They run inside the tier's guest only, where
# the real udisksd serves the system bus; scripts/ci-realdisk.sh boots it and runs them through CTest.
#
#   cases.sh CASE     runs one case (the case_* functions below, without the prefix)
#   cases.sh list     lists the cases, one a line
#
# TOVAK_REALDISK_DRIVER is the driver, TOVAK_REALDISK_BUNDLE the application's bundle that the copy takes.
set -uo pipefail

# ---- Helpers ----------------------------------------------------------------------------------------------

failures=0
case_name=""
work=""
loops=()
holder_pids=()
# LVM's tools warn of every descriptor they inherit, CTest's log among them.
export LVM_SUPPRESS_FD_WARNINGS=1

log() { printf '%s\n' "$*"; }
indent() { sed 's/^/    /'; }

# Records one expectation: the command's success is the check.
check() {
    local what=$1
    shift
    if "$@" >/dev/null 2>&1; then
        log "  ok: $what"
    else
        log "  FAILED: $what"
        failures=$((failures + 1))
    fi
}

# A new disk of SIZE MiB on a loop device, partitioned by the sfdisk script LAYOUT (none when empty), torn
# down after the case: sets $disk to its kernel name and $p1 to the device of its partition 1.
make_disk() {
    local size=$1 layout=${2:-} image loop
    image=$(mktemp "$work/disk.XXXXXX")
    truncate -s "${size}M" "$image"
    if [ -n "$layout" ]; then
        printf '%s\n' "$layout" | sfdisk -q "$image" >/dev/null || setup_failed "sfdisk $image"
    fi
    loop=$(losetup -P -f --show "$image") || setup_failed "losetup $image"
    udevadm settle
    disk=$(basename "$loop")
    p1=$(partition "$disk" 1)
    loops+=("$disk")
}

# Ends the case when what it builds on could not be made.
setup_failed() {
    log "  SETUP FAILED: $*"
    log "=== $case_name: SETUP FAILED"
    exit 1
}

# The device of partition N of DISK.
partition() { printf '/dev/%sp%s\n' "$1" "$2"; }

# Mounts DEVICE through the disk service, as the desktop does, and prints where.
service_mount() {
    udisksctl mount --no-user-interaction -b "$1" >/dev/null || return 1
    findmnt -n -o TARGET --source "$1" | head -n 1
}

# Formats DEVICE as an unlocked LUKS2 container opened as NAME (cheap key derivation: a test secret).
open_luks() {
    local device=$1 name=$2
    printf 'realdisk-secret' | cryptsetup luksFormat -q --type luks2 --pbkdf pbkdf2 --pbkdf-force-iterations 1000 \
        --key-file - "$device" || return 1
    printf 'realdisk-secret' | cryptsetup open --key-file - "$device" "$name" || return 1
    udevadm settle
}

# A volume group VG on DEVICE with one logical volume "data" of SIZE MiB, active.
new_logical_volume() {
    local device=$1 vg=$2 size=$3
    pvcreate -q "$device" >/dev/null && vgcreate -q "$vg" "$device" >/dev/null &&
        lvcreate -q -n data -L "${size}M" "$vg" >/dev/null || return 1
    udevadm settle
}

# Keeps a process alive with its current folder in FOLDER, or with DEVICE open: what a file manager or a
# shell does to a volume.
hold_folder() {
    (cd "$1" && exec sleep 600) &
    holder_pids+=($!)
}
hold_device() {
    (exec 3<"$1" && exec sleep 600) &
    holder_pids+=($!)
}
end_holders() {
    [ ${#holder_pids[@]} -eq 0 ] && return 0
    kill "${holder_pids[@]}" 2>/dev/null
    wait "${holder_pids[@]}" 2>/dev/null
    holder_pids=()
}

# Runs the driver; its lines go to the log and to $driver_output, its status to $driver_status.
run_driver() {
    log "  tovak-realdisk $*"
    driver_output=$("$TOVAK_REALDISK_DRIVER" "$@" 2>&1)
    driver_status=$?
    printf '%s\n' "$driver_output" | indent
    log "    (exit status $driver_status)"
}

# The value of one "key: value" line of the driver's output.
field() { printf '%s\n' "$driver_output" | sed -n "s/^$1: //p" | head -n 1; }

# The kernel names of the devices built on NAME, at any depth, each before those built on it.
holders_of() {
    local holder
    for holder in "/sys/class/block/$1/holders"/*; do
        [ -e "$holder" ] || continue
        printf '%s\n' "${holder##*/}"
        holders_of "${holder##*/}"
    done
}

# Every block device of the disk: the disk, its partitions and everything built on them.
devices_of() {
    local disk=$1 name
    for name in "$disk" $(cd "/sys/class/block/$disk" && ls -d "$disk"p* 2>/dev/null); do
        printf '%s\n' "$name"
        holders_of "$name"
    done | awk '!seen[$0]++'
}

# Mount table lines (source, then mount point) whose source is one of the disk's devices. The mount point
# is the last field, escapes undone: it may hold blanks.
mounts_of() {
    local devices source target
    devices=$(devices_of "$1" | sed 's|^|/dev/|')
    findmnt -rn -o SOURCE,TARGET | while read -r source target; do
        grep -qxF "$(readlink -f "$source")" <<<"$devices" && printf '%s %b\n' "$source" "$target"
    done
}

# What the system's tools say of the disk now.
show_state() {
    local disk=$1 name holders mounted
    log "  after: fdisk -l /dev/$disk"
    fdisk -l "/dev/$disk" 2>&1 | grep -v '^$' | indent
    log "  after: blkid"
    for name in $(devices_of "$disk"); do
        blkid "/dev/$name" 2>/dev/null || printf '/dev/%s: (nothing)\n' "$name"
    done | indent
    log "  after: mount table"
    mounted=$(mounts_of "$disk")
    printf '%s\n' "${mounted:-(nothing of /dev/$disk mounted)}" | indent
    log "  after: holders"
    for name in $(devices_of "$disk"); do
        holders=$(ls "/sys/class/block/$name/holders" 2>/dev/null | tr '\n' ' ')
        printf '    %s: %s\n' "$name" "${holders:-(none)}"
    done
}

is_mounted() { findmnt -n --source "$1" >/dev/null; }
not_mounted() { ! is_mounted "$1"; }
has_no_holders() { [ -z "$(ls "/sys/class/block/$(basename "$(readlink -f "$1")")/holders")" ]; }
blkid_says() { [ "$(blkid -s "$2" -o value "$1")" = "$3" ]; }
driver_said() { [ "$(field "$1")" = "$2" ]; }
released() { [ "$driver_status" -eq 0 ] && driver_said result released; }
refused() { [ "$driver_status" -eq 1 ] && driver_said result failed; }
logical_volume_active() { [ "$(lvs --noheadings -o lv_active "$1" | tr -d ' ')" = active ]; }
logical_volume_inactive() { ! logical_volume_active "$1"; }
# A text as the driver shows it ("...") that has no newline, tab, doubled blank or blank at either end.
text_is_trimmed() {
    local text=$1
    [[ "$text" == \"*\" && "$text" != *'\n'* && "$text" != *'\t'* && "$text" != *'  '* &&
        "$text" != '" '* && "$text" != *' "' && "$text" != '""' ]]
}
text_contains() { [[ "$1" == *"$2"* ]]; }
text_says_busy() { grep -qiE 'busy|in use' <<<"$1"; }

# Takes everything of the case's disks down, whatever the case left behind, so that the next case starts
# from nothing.
tear_down() {
    local loop name source target
    end_holders
    for loop in "${loops[@]}"; do
        mounts_of "$loop" | while read -r source target; do umount -l "$target"; done
        # Devices built on others come after them: remove them from the last.
        for name in $(devices_of "$loop" | tac); do
            [ -e "/sys/class/block/$name/dm" ] && dmsetup remove --retry "$(cat "/sys/class/block/$name/dm/name")"
        done
        losetup -d "/dev/$loop"
    done
    udevadm settle
    rm -rf "$work"
}

one_partition="label: dos
start=2048, type=83"

# An ext4 file system labelled LABEL on DEVICE.
make_ext4() {
    mkfs.ext4 -q -L "$2" "$1" && udevadm settle
}

# ---- The cases --------------------------------------------------------------------------------------------

case_plain_partition() {
    local disk p1 mp
    make_disk 64 "$one_partition"
    make_ext4 "$p1" PLAIN && mp=$(service_mount "$p1") || setup_failed "an ext4 volume mounted from $p1"
    run_driver release --eject "$disk"
    show_state "$disk"
    check "the log-off's release succeeds" released
    check "$p1 is no longer mounted" not_mounted "$p1"
    check "the file system is still on $p1" blkid_says "$p1" LABEL PLAIN
}

case_mounted_twice() {
    local disk p1 mp
    make_disk 64 "$one_partition"
    make_ext4 "$p1" TWICE && mp=$(service_mount "$p1") && mkdir -p "$work/second" "$work/bind" &&
        mount "$p1" "$work/second" && mount --bind "$mp" "$work/bind" ||
        setup_failed "$p1 mounted by the service, a second time and bound"
    log "  before: $p1 is mounted at $(findmnt -n -o TARGET --source "$p1" | tr '\n' ' ')"
    run_driver release --eject "$disk"
    show_state "$disk"
    check "the release succeeds" released
    check "no mount of $p1 is left (the service's, the second and the bind mount)" not_mounted "$p1"
}

case_luks2_mounted() {
    local disk p1
    make_disk 64 "$one_partition"
    open_luks "$p1" realdisk_luks && make_ext4 /dev/mapper/realdisk_luks SECRET &&
        service_mount /dev/mapper/realdisk_luks >/dev/null || setup_failed "a LUKS2 container on $p1, mounted"
    run_driver release --eject "$disk"
    show_state "$disk"
    check "the release succeeds" released
    check "the cleartext device is closed (no holder of $p1)" has_no_holders "$p1"
    check "the container is still on $p1" blkid_says "$p1" TYPE crypto_LUKS
}

case_lvm_mounted() {
    local disk p1
    make_disk 64 "$one_partition"
    new_logical_volume "$p1" realdisk_vg_lvm 32 && make_ext4 /dev/realdisk_vg_lvm/data LVDATA &&
        service_mount /dev/realdisk_vg_lvm/data >/dev/null || setup_failed "a logical volume on $p1, mounted"
    run_driver release --eject "$disk"
    show_state "$disk"
    check "the release succeeds" released
    check "the logical volume is deactivated (no holder of $p1)" has_no_holders "$p1"
    check "the physical volume is still on $p1" blkid_says "$p1" TYPE LVM2_member
}

case_luks_in_logical_volume() {
    local disk p1
    make_disk 96 "$one_partition"
    new_logical_volume "$p1" realdisk_vg_luks 48 && open_luks /dev/realdisk_vg_luks/data realdisk_lvluks &&
        make_ext4 /dev/mapper/realdisk_lvluks LVSECRET && service_mount /dev/mapper/realdisk_lvluks >/dev/null ||
        setup_failed "a LUKS2 container in a logical volume on $p1, mounted"
    run_driver release --eject "$disk"
    show_state "$disk"
    check "the release succeeds" released
    check "the container and the logical volume are closed (no holder of $p1)" has_no_holders "$p1"
}

# A busy volume's release fails with the service's reason in a message of its own; once the program that kept
# it busy has ended, a release succeeds.
case_busy_mount() {
    local disk p1 mp reason
    make_disk 64 "$one_partition"
    make_ext4 "$p1" BUSY && mp=$(service_mount "$p1") || setup_failed "an ext4 volume mounted from $p1"
    hold_folder "$mp"
    run_driver release --eject "$disk"
    show_state "$disk"
    reason=$(field reason)
    check "the release fails" refused
    check "it names $p1" driver_said device "$p1"
    check "the reason says the volume is busy" text_says_busy "$reason"
    check "the reason is trimmed" text_is_trimmed "$reason"
    check "the notice names the mount point $mp" driver_said mount-point "\"$mp\""
    check "the notice names the program that keeps it busy (sleep)" text_contains "$(field programs)" "sleep ("
    check "$p1 is still mounted" is_mounted "$p1"
    end_holders
    run_driver release --eject "$disk"
    check "once the program has ended, the release succeeds" released
    check "$p1 is no longer mounted" not_mounted "$p1"
}

case_busy_cleartext() {
    local disk p1 cleartext reason
    make_disk 64 "$one_partition"
    open_luks "$p1" realdisk_held || setup_failed "a LUKS2 container on $p1, open"
    cleartext=$(readlink -f /dev/mapper/realdisk_held)
    hold_device "$cleartext"
    run_driver release --eject "$disk"
    show_state "$disk"
    reason=$(field reason)
    check "the release fails" refused
    check "it names the cleartext device $cleartext" driver_said device "$cleartext"
    check "the reason says the device is busy" text_says_busy "$reason"
    check "the reason is trimmed" text_is_trimmed "$reason"
    check "the notice names the program that holds it open (sleep)" text_contains "$(field programs)" "sleep ("
    check "the container is still open" cryptsetup status realdisk_held
    end_holders
    run_driver release --eject "$disk"
    check "once the program has ended, the release succeeds" released
    check "the container is closed" has_no_holders "$p1"
}

case_busy_logical_volume() {
    local disk p1 lv reason
    make_disk 64 "$one_partition"
    new_logical_volume "$p1" realdisk_vg_held 32 || setup_failed "a logical volume on $p1"
    lv=$(readlink -f /dev/realdisk_vg_held/data)
    hold_device "$lv"
    run_driver release --eject "$disk"
    show_state "$disk"
    reason=$(field reason)
    check "the release fails" refused
    check "it names the logical volume $lv" driver_said device "$lv"
    check "the reason is the service's: the volume is in use" text_says_busy "$reason"
    check "the reason is trimmed" text_is_trimmed "$reason"
    check "the notice names the program that holds it open (sleep)" text_contains "$(field programs)" "sleep ("
    check "the logical volume is still active" logical_volume_active realdisk_vg_held/data
    end_holders
    run_driver release --eject "$disk"
    check "once the program has ended, the release succeeds" released
    check "the logical volume is deactivated" logical_volume_inactive realdisk_vg_held/data
}

# A device-mapper table that is neither a container nor a logical volume: no call of the service ends it
# safely, so the release refuses and leaves it.
case_plain_device_mapper_table() {
    local disk p1 table
    make_disk 64 "$one_partition"
    dmsetup create realdisk_plain --table "0 $(blockdev --getsz "$p1") linear $p1 0" && udevadm settle ||
        setup_failed "a linear table on $p1"
    table=$(dmsetup table realdisk_plain)
    run_driver release --eject "$disk"
    show_state "$disk"
    check "the release is refused" refused
    check "it names the table's device" driver_said device "$(readlink -f /dev/mapper/realdisk_plain)"
    check "the reason is that the service cannot close it" driver_said error tovak.Disk.Error.CannotClose
    check "the table is left as it was" [ "$(dmsetup table realdisk_plain)" = "$table" ]
}

# The release reads the table, then something else unmounts the volume before the service is asked: the
# volume is gone, which is what the release wanted.
case_stale_mount_table() {
    local disk p1 mp
    make_disk 64 "$one_partition"
    make_ext4 "$p1" STALE && mp=$(service_mount "$p1") || setup_failed "an ext4 volume mounted from $p1"
    cp /proc/self/mounts "$work/mounts-before"
    umount "$mp" && wait_until_service_sees_unmounted "$p1" || setup_failed "$p1 unmounted behind the service"
    # The release before a setup: it unmounts each volume that the table lists (the log-off's eject goes by
    # the service's own view of the mounts instead).
    run_driver release --stale-mounts "$work/mounts-before" "$disk"
    show_state "$disk"
    check "the release of a volume that is gone succeeds" released
    check "$p1 is not mounted" not_mounted "$p1"
}

# The service learns of a mount change from the kernel a moment later.
wait_until_service_sees_unmounted() {
    local tries=50
    while udisksctl info -b "$1" | grep -q 'MountPoints: *[^ ]'; do
        [ $((tries -= 1)) -gt 0 ] || return 1
        sleep 0.1
    done
}

case_unreadable_mount_table() {
    local disk p1
    make_disk 64 "$one_partition"
    make_ext4 "$p1" NOTABLE && service_mount "$p1" >/dev/null || setup_failed "an ext4 volume mounted from $p1"
    run_driver release --eject --mounts "$work/no-mount-table" "$disk"
    show_state "$disk"
    check "the release fails" refused
    check "because the mount table cannot be read" driver_said cause mount-table-unreadable
    check "nothing was touched: $p1 is still mounted" is_mounted "$p1"
}

# The tool area: 20 MiB.
tool_disk_mib=20

# What a format must leave: an MBR table with one FAT16 (LBA) partition at sector 2048 taking the rest of the
# disk, a FAT volume labelled "TOVAK TOOL" on it, mounted.
check_tool_disk_formatted() {
    check "the format succeeds" driver_said result formatted
    check "the table is an MBR (dos) table" [ "$(blkid -p -s PTTYPE -o value "/dev/$disk")" = dos ]
    check "it has partition 1 only" [ "$(sfdisk -l -q "/dev/$disk" | grep -c "^/dev/")" = 1 ]
    check "partition 1 starts at sector 2048 and is of type e (FAT16 LBA)" \
        grep -qE "^$p1 +2048 +[0-9]+ +[0-9]+ +[0-9.]+M +e " <(fdisk -l "/dev/$disk")
    check "partition 1 ends at the disk's last sector" \
        [ "$(sfdisk -l -q -o End "/dev/$disk" | tail -n 1 | tr -d ' ')" = $((tool_disk_mib * 2048 - 1)) ]
    check "partition 1 holds a FAT volume" blkid_says "$p1" TYPE vfat
    check "labelled TOVAK TOOL" blkid_says "$p1" LABEL "TOVAK TOOL"
    check "it is mounted" is_mounted "$p1"
}

tool_mount_point() { findmnt -n -o TARGET --source "$1" | head -n 1; }

# A tool disk as the format leaves it, made with the system's tools, for the cases that test what comes
# after the format: sets $disk, $p1 and $mp, where the service mounted the tool volume.
make_tool_volume() {
    make_disk "$tool_disk_mib" "label: dos
start=2048, type=e"
    mkfs.vfat -n "TOVAK TOOL" "$p1" >/dev/null && udevadm settle && mp=$(service_mount "$p1") ||
        setup_failed "a tool volume on $p1, mounted"
}

# A bundle of the application's shape: bin/tovak, the resources folder with the marker, and FILLER MiB of
# data that no compression or stripping makes smaller.
fake_bundle() {
    local bundle=$1 filler=$2
    mkdir -p "$bundle/bin" "$bundle/share/tovak"
    cp /bin/true "$bundle/bin/tovak"
    echo "tovak realdisk" >"$bundle/share/tovak/bundle-marker"
    head -c "$((filler * 1024 * 1024))" /dev/urandom >"$bundle/share/tovak/filler"
}

# The copied program is the bundle's: the same file, or the same code where the copy left the debugging
# information out.
same_program() {
    cmp -s "$1" "$2" || cmp -s <(objcopy -O binary --only-section=.text "$1" /dev/stdout) \
        <(objcopy -O binary --only-section=.text "$2" /dev/stdout)
}

# The format of a new drive's tool disk, and the copy of the program that the README's build makes.
case_format_and_copy() {
    local disk p1 mp
    make_disk "$tool_disk_mib"
    run_driver format "$disk"
    show_state "$disk"
    check_tool_disk_formatted
    mp=$(tool_mount_point "$p1")
    run_driver tool-mount-point "$disk"
    check "the mount table reading finds the tool volume at $mp" driver_said tool-mount-point "\"$mp\""
    run_driver copy "$disk" "$TOVAK_REALDISK_BUNDLE"
    log "  after: df and the copy"
    df -B1 "$mp" | indent
    (cd "$mp" && find . -type f -exec ls -l {} +) | indent
    check "the copy succeeds" driver_said result copied
    check "the copied program is the build's" same_program "$TOVAK_REALDISK_BUNDLE/bin/tovak" \
        "$mp/TovakAppMac.app/bin/tovak"
    check "the resources are the build's" diff -r "$TOVAK_REALDISK_BUNDLE/share/tovak" "$mp/TovakAppMac.app/share/tovak"
}

case_format_mounted_tool_disk() {
    local disk p1 old
    make_disk "$tool_disk_mib" "$one_partition"
    make_ext4 "$p1" OLDTOOL && old=$(service_mount "$p1") || setup_failed "an ext4 volume mounted from $p1"
    run_driver format "$disk"
    show_state "$disk"
    check "the old volume's mount at $old is gone" not_mounted_at "$old"
    check_tool_disk_formatted
}

not_mounted_at() { ! findmnt -n "$1" >/dev/null; }

case_format_held_tool_disk() {
    local disk p1
    make_disk "$tool_disk_mib" "$one_partition"
    open_luks "$p1" realdisk_oldtool && make_ext4 /dev/mapper/realdisk_oldtool OLDSECRET &&
        service_mount /dev/mapper/realdisk_oldtool >/dev/null || setup_failed "a LUKS2 container on $p1, mounted"
    run_driver format "$disk"
    show_state "$disk"
    check "the container on the old partition is closed" [ ! -e /dev/mapper/realdisk_oldtool ]
    check_tool_disk_formatted
}

# A partition of the tool disk that cannot be released: nothing may be erased.
case_format_busy_tool_disk() {
    local disk p1 mp table
    make_disk "$tool_disk_mib" "$one_partition"
    make_ext4 "$p1" KEEPME && mp=$(service_mount "$p1") && echo "the owner's data" >"$mp/data.txt" ||
        setup_failed "an ext4 volume mounted from $p1 with a file"
    table=$(sfdisk -d "/dev/$disk")
    hold_folder "$mp"
    run_driver format "$disk"
    show_state "$disk"
    check "the format fails" driver_said result failed
    check "nothing was erased: the table is as it was" [ "$(sfdisk -d "/dev/$disk")" = "$table" ]
    check "nothing was erased: the file system is still there" blkid_says "$p1" LABEL KEEPME
    check "the volume is still mounted, its file intact" grep -qx "the owner's data" "$mp/data.txt"
}

case_copy_does_not_fit() {
    local disk p1 mp free_before
    make_tool_volume
    fake_bundle "$work/large.app" 24
    free_before=$(df -B1 --output=avail "$mp" | tail -n 1)
    run_driver copy "$disk" "$work/large.app"
    log "  after: df and the tool volume"
    df -B1 "$mp" | indent
    (cd "$mp" && find . | sort) | indent
    check "the copy is refused: it does not fit" driver_said result does-not-fit
    check "the notice can name both sizes: needed more than free" \
        [ "$(field bytes-needed)" -gt "$(field bytes-free)" -a "$(field bytes-free)" -gt 0 ]
    check "nothing of it is left on the tool volume" [ -z "$(ls -A "$mp")" ]
    check "the space is all free again" [ "$(df -B1 --output=avail "$mp" | tail -n 1)" = "$free_before" ]
}

# Another volume labelled "TOVAK TOOL" is mounted already, so the service mounts the tool volume at
# "TOVAK TOOL1": the tool volume is found by its device, never by its label.
case_tool_volume_label_clash() {
    local disk p1 other other_mp mp
    make_disk 32 "$one_partition"
    other=$p1
    mkfs.vfat -n "TOVAK TOOL" "$other" >/dev/null && udevadm settle && other_mp=$(service_mount "$other") ||
        setup_failed "another volume labelled TOVAK TOOL, mounted"
    make_tool_volume
    show_state "$disk"
    log "  the other volume labelled TOVAK TOOL is at $other_mp, the new tool volume at $mp"
    run_driver tool-mount-point "$disk"
    check "the mount table reading finds the new tool volume, not the other one" \
        driver_said tool-mount-point "\"$mp\""
    fake_bundle "$work/small.app" 1
    run_driver copy "$disk" "$work/small.app"
    check "the copy goes onto the new tool volume" [ -f "$mp/TovakAppMac.app/share/tovak/filler" ]
    check "and not onto the other one" [ ! -e "$other_mp/TovakAppMac.app" ]
}

# ---- Running one ------------------------------------------------------------------------------------------

# In the order of this file, as CTest registers them.
list_cases() { sed -n 's/^case_\([a-z0-9_]*\)() {$/\1/p' "${BASH_SOURCE[0]}"; }

main() {
    if [ "${1:-}" = list ]; then
        list_cases
        return 0
    fi
    local name=${1:-}
    if ! declare -F "case_$name" >/dev/null; then
        echo "unknown case '$name'; the cases are:" >&2
        list_cases >&2
        return 2
    fi
    if [ "${TOVAK_REALDISK_GUEST:-}" != 1 ]; then
        echo "FAILED: the real-disk cases run only inside the tier's guest (scripts/ci-realdisk.sh)" >&2
        return 1
    fi
    case_name=$name
    work=$(mktemp -d /run/realdisk.XXXXXX)
    trap tear_down EXIT
    log "=== $name"
    "case_$name"
    if [ "$failures" -eq 0 ]; then
        log "=== $name: passed"
        return 0
    fi
    log "=== $name: FAILED ($failures)"
    return 1
}

main "$@"
