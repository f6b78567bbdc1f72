#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of the program's windows, taken from simulated drives on a virtual X display (Xvfb).
#   scripts/screenshots.sh            the store's screenshots, in English, into share/screenshots/
#   scripts/screenshots.sh --all DIR  every window, in English and in German, into DIR/en and DIR/de
# Each scene starts the program on a fresh folder of simulated drives, reaches its window with the keys an
# owner would press (the access keys of the language shown), and takes the window's picture.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tools=(xvfb xdotool imagemagick)
missing=()
for package in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
scripts/build.sh >/dev/null

mode=store
output=share/screenshots
if [ "${1:-}" = "--all" ]; then
    mode=all
    output=${2:?"--all needs a folder"}
fi
mkdir -p "$output"
output=$(cd "$output" && pwd)

scratch=$(mktemp -d)
app_pid=""
xvfb_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: the first free number from 90 on.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

sim=build/bundle/bin/tovak-sim
language=en

# The text of a text id in the language shown, from its translation file.
text_of() {
    python3 - "$root/translations/tovak_$language.ts" "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
for message in ET.parse(sys.argv[1]).iter("message"):
    if message.get("id") == sys.argv[2]:
        print(message.findtext("translation") or message.findtext("source"))
PY
}

# Alt and the access key of the button, radio or label that shows the text id.
press() {
    local text key
    text=$(text_of "$1")
    key=$(python3 -c 'import sys; t = sys.argv[1]; i = t.replace("&&", "").index("&"); print(t.replace("&&", "")[i + 1].lower())' "$text")
    case "$key" in ä) key=adiaeresis ;; ö) key=odiaeresis ;; ü) key=udiaeresis ;; esac
    xdotool key --clearmodifiers "alt+$key"
    sleep 0.4
}

typed() { xdotool type --delay 15 "$1"; sleep 0.3; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.4; }

# Waits for the visible window whose title starts with the text of the id, gives it the keyboard and prints
# its id.
window_titled() {
    local title pattern id
    title=$(text_of "$1")
    # A pattern of the title: its special characters escaped, and any letter outside ASCII matched by a
    # run of any characters, since the window's name may reach xdotool in another encoding.
    pattern=$(python3 -c 'import sys; print("".join("\\" + c if c in ".^$*+?()[]{}|\\" else c if ord(c) < 128 else ".*" for c in sys.argv[1]))' "$title")
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^${pattern}( .*)?$" 2>/dev/null | tail -n 1 || true)
        if [ -n "$id" ]; then
            xdotool windowfocus --sync "$id" 2>/dev/null || true
            sleep 0.3
            echo "$id"
            return
        fi
        sleep 0.1
    done
    echo "no window titled '$title' (scene $scene)" >&2
    return 1
}

shoot() {
    local id
    id=$(window_titled "$1")
    # A tick of the program's one-second timer fills the clocks; a window closed just before is gone.
    sleep 1.2
    import -window "$id" "$output/$2.png"
    echo "$2.png"
}

# Starts the program on a fresh folder in which the given tovak-sim create commands have made the drives.
start() {
    stop
    local world="$scratch/world-$scene"
    rm -rf "$world"
    "$sim" "$world" list >/dev/null
    while [ $# -gt 0 ]; do
        # shellcheck disable=SC2086
        "$sim" "$world" create $1 >/dev/null
        shift
    done
    LANG=$([ "$language" = de ] && echo de_DE.UTF-8 || echo en_US.UTF-8) LANGUAGE="" LC_ALL="" \
        build/bundle/bin/tovak --simulate "$world" >"$scratch/app-$scene.log" 2>&1 &
    app_pid=$!
}

stop() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        app_pid=""
    fi
}

# A first setup's plan with a secure area of 1000 MB, accepted in the area dialog.
plan_secure_area() {
    window_titled IDS_MAIN_SETTINGS_TITLE >/dev/null
    press IDS_BUTTON_AREA_SETTINGS
    window_titled IDS_AREA_SETTINGS_TITLE >/dev/null
    key ctrl+a
    typed 1000
    press IDS_CHECK_DISK1_SECURE
    key Return
}

store_scenes() {
    scene=authenticate
    start "one-password --password secret"
    shoot IDS_AUTHENTICATE_TITLE authenticate
    scene=unlocked
    window_titled IDS_AUTHENTICATE_TITLE >/dev/null
    typed secret
    key Return
    shoot IDS_UNLOCKED_TITLE unlocked
    scene=settings
    start blank
    plan_secure_area
    shoot IDS_MAIN_SETTINGS_TITLE settings
}

all_scenes() {
    scene=select-none; start
    shoot IDS_SELECT_TITLE select-no-drive
    scene=select-two; start blank blank
    shoot IDS_SELECT_TITLE select-two-drives
    scene=authenticate; start "two-passwords --password one --second-password two --trials 3"
    shoot IDS_AUTHENTICATE_TITLE authenticate-first
    typed one; key Return
    shoot IDS_AUTHENTICATE_TITLE authenticate-second
    typed wrong; key Return
    shoot IDS_APP_TITLE alert-refused-password
    key Return
    window_titled IDS_AUTHENTICATE_TITLE >/dev/null
    typed two; key Return
    shoot IDS_UNLOCKED_TITLE unlocked
    scene=unlocking; start "unlocked --password secret"
    shoot IDS_UNLOCKING_TITLE unlocking
    press IDS_BUTTON_SETUP
    shoot IDS_MAIN_SETTINGS_TITLE settings-of-a-set-up-drive
    press IDS_BUTTON_PASSWORD_SETTINGS
    shoot IDS_PASSWORD_CHANGE_TITLE password-change
    key Escape
    window_titled IDS_MAIN_SETTINGS_TITLE >/dev/null
    press IDS_BUTTON_CLEAR_ALL
    shoot IDS_APP_TITLE alert-clear-all
    key Escape
    scene=first-setup; start blank
    shoot IDS_MAIN_SETTINGS_TITLE settings-blank-drive
    press IDS_BUTTON_AREA_SETTINGS
    typed 99999999
    shoot IDS_AREA_SETTINGS_TITLE areas-over-capacity
    key ctrl+a; typed 1000
    press IDS_CHECK_DISK1_SECURE
    shoot IDS_AREA_SETTINGS_TITLE areas
    key Return
    shoot IDS_MAIN_SETTINGS_TITLE settings-secure-area-planned
    window_titled IDS_MAIN_SETTINGS_TITLE >/dev/null
    press IDS_RADIO_KEY_MANUAL
    press IDS_BUTTON_ENCRYPTION_KEY
    typed 0a1
    shoot IDS_ENCRYPTION_KEY_TITLE key-odd-length
    typed x
    shoot IDS_ENCRYPTION_KEY_TITLE key-not-hex
    key BackSpace BackSpace BackSpace BackSpace; typed 0000
    shoot IDS_ENCRYPTION_KEY_TITLE key-all-zeros
    key ctrl+a; typed 00112233445566778899aabbccddeeff
    shoot IDS_ENCRYPTION_KEY_TITLE key
    key Return
    window_titled IDS_MAIN_SETTINGS_TITLE >/dev/null
    press IDS_BUTTON_PASSWORD_SETTINGS
    shoot IDS_PASSWORD_SETTINGS_TITLE password-settings
    press IDS_RADIO_1ST_AND_2ND_PASSWORD
    shoot IDS_PASSWORD_SETTINGS_TITLE password-settings-two
    key Escape
    scene=progress; start blank
    plan_secure_area
    window_titled IDS_MAIN_SETTINGS_TITLE >/dev/null
    press IDS_BUTTON_PASSWORD_SETTINGS
    window_titled IDS_PASSWORD_SETTINGS_TITLE >/dev/null
    press IDS_LABEL_NEW_1ST_PASSWORD; typed secret
    press IDS_LABEL_AGAIN_1ST_PASSWORD; typed secret; key Return
    window_titled IDS_MAIN_SETTINGS_TITLE >/dev/null
    key Return
    shoot IDS_SETUP_PROGRESS_TITLE setup-progress
}

if [ "$mode" = store ]; then
    store_scenes
else
    for language in en de; do
        mkdir -p "$output/$language"
        output_root=$output
        output=$output_root/$language
        all_scenes
        output=$output_root
    done
fi
stop
