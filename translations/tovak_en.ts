<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="IDS_APP_TITLE">
        <source>TOVAK Drive Utility</source>
        <translation>TOVAK Drive Utility</translation>
    </message>
    <message id="OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="IDS_CANCEL_BUTTON">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="IDS_ENTER_1ST_PASSWORD">
        <source>Enter the password of the drive:</source>
        <translation>Enter the password of the drive:</translation>
    </message>
    <message id="IDS_ENTER_2ND_PASSWORD">
        <source>Enter the second password of the drive. Each wrong try uses up one of its limited trials; when none is left, the drive erases its key and the data in its secure area is lost for good:</source>
        <translation>Enter the second password of the drive. Each wrong try uses up one of its limited trials; when none is left, the drive erases its key and the data in its secure area is lost for good:</translation>
    </message>
    <message id="IDS_FULLLOCK_TIME_STATUS_INVALID">
        <source>The drive is fully locked and its clock is not set, so it cannot tell how much time remains.

Set the drive's clock to this computer's time, %1?

The utility closes afterwards either way.</source>
        <translation>The drive is fully locked and its clock is not set, so it cannot tell how much time remains.

Set the drive's clock to this computer's time, %1?

The utility closes afterwards either way.</translation>
    </message>
    <message id="IDS_SET_CURRENT_YIME">
        <source>The drive's clock has been set. The utility will now close; start it again to unlock the drive.</source>
        <translation>The drive's clock has been set. The utility will now close; start it again to unlock the drive.</translation>
    </message>
    <message id="IDS_ERR_TOVAK_DRIVE_LOST">
        <source>The drive is fully locked, and the data in its secure area has been lost. The drive can be set up again.</source>
        <translation>The drive is fully locked, and the data in its secure area has been lost. The drive can be set up again.</translation>
    </message>
    <message id="IDS_ERR_AUTHENTICATE_FAILED">
        <source>The drive did not accept this password. Check it and try again.</source>
        <translation>The drive did not accept this password. Check it and try again.</translation>
    </message>
    <message id="IDS_ERR_NOT_FOUND_TOVAK">
        <source>No TOVAK drive found. Plug the drive in and try again.</source>
        <translation>No TOVAK drive found. Plug the drive in and try again.</translation>
    </message>
    <message id="IDS_COMMAND_FAIL">
        <source>The drive did not carry out the request, and it did not say why.</source>
        <translation>The drive did not carry out the request, and it did not say why.</translation>
    </message>
    <message id="IDS_COMMAND_FAIL_WITH_SENSE_INFO">
        <source>The drive did not carry out the request (sense key %1, code %2, qualifier %3).</source>
        <translation>The drive did not carry out the request (sense key %1, code %2, qualifier %3).</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT">
        <source>The drive's volumes could not all be released. Close any files or windows that use the drive, then try again.</source>
        <translation>The drive's volumes could not all be released. Close any files or windows that use the drive, then try again.</translation>
    </message>
    <message id="IDS_TIME_SYNC_COMPLETE">
        <source>The drive's clock now matches this computer's. The utility will now close; start it again to go on.</source>
        <translation>The drive's clock now matches this computer's. The utility will now close; start it again to go on.</translation>
    </message>
    <message id="IDS_ERR_TIME_STATUS_INVALID">
        <source>Clock not set</source>
        <translation>Clock not set</translation>
    </message>
    <message id="IDS_DAYS">
        <source>da&amp;ys</source>
        <translation>da&amp;ys</translation>
    </message>
    <message id="IDS_MIN">
        <source>min</source>
        <translation>min</translation>
    </message>
    <message id="IDS_RADIO_MINUTES">
        <source>mi&amp;n</source>
        <translation>mi&amp;n</translation>
    </message>
    <message id="IDS_COUNT_DAYS" numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message id="IDS_COUNT_HOURS" numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
    <message id="IDS_COUNT_MIN" numerus="yes">
        <source>%n min</source>
        <translation>
            <numerusform>%n min</numerusform>
            <numerusform>%n min</numerusform>
        </translation>
    </message>
    <message id="IDS_EXPIRED">
        <source>Expired</source>
        <translation>Expired</translation>
    </message>
    <message id="IDS_SETUP_PROGRESS_TITLE">
        <source>Setting Up the Drive</source>
        <translation>Setting Up the Drive</translation>
    </message>
    <message id="IDS_NOW_SETTING">
        <source>Setting up the drive. Please do not unplug it...</source>
        <translation>Setting up the drive. Please do not unplug it...</translation>
    </message>
    <message id="IDS_SETTING_COMPLETE">
        <source>The drive has been set up. Press OK to finish.</source>
        <translation>The drive has been set up. Press OK to finish.</translation>
    </message>
    <message id="IDS_ERR_FORMAT">
        <source>The drive's tool area could not be formatted. The utility will now close.</source>
        <translation>The drive's tool area could not be formatted. The utility will now close.</translation>
    </message>
    <message id="IDS_ERR_FILE_COPY">
        <source>The utility could not be copied onto the drive.

From: %1
To: %2</source>
        <translation>The utility could not be copied onto the drive.

From: %1
To: %2</translation>
    </message>
    <message id="IDS_ERR_SPINUP">
        <source>The drive did not become ready in time. Unplug it, plug it in again and start the utility again.</source>
        <translation>The drive did not become ready in time. Unplug it, plug it in again and start the utility again.</translation>
    </message>
    <message id="IDS_TOTAL_CAPACITY">
        <source>Total capacity: %1 MB</source>
        <translation>Total capacity: %1 MB</translation>
    </message>
    <message id="IDS_FREE_CAPACITY">
        <source>Free capacity: %1 MB</source>
        <translation>Free capacity: %1 MB</translation>
    </message>
    <message id="IDS_CAPACITY_OVER">
        <source>The areas are larger than the drive</source>
        <translation>The areas are larger than the drive</translation>
    </message>
    <message id="IDS_ALL_SECTORS">
        <source>All</source>
        <translation>All</translation>
    </message>
    <message id="IDS_FREE_AREA">
        <source>Free</source>
        <translation>Free</translation>
    </message>
    <message id="IDS_NORMAL_AREA">
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message id="IDS_SECURE_AREA">
        <source>Secure</source>
        <translation>Secure</translation>
    </message>
    <message id="IDS_ERR_ENCRYPTION_MANUAL_KEY_NOT_SETUP">
        <source>You chose to enter the encryption key yourself, but no key has been entered yet. Press Key… to enter it, or choose to have the key made by the drive.</source>
        <translation>You chose to enter the encryption key yourself, but no key has been entered yet. Press Key… to enter it, or choose to have the key made by the drive.</translation>
    </message>
    <message id="IDS_ERR_CURRENT_1ST_PASSWORD_INVALID">
        <source>The drive did not accept the current password. The password and the auto-clear and auto-log-off settings are as they were before you pressed OK. Check the current password and try again.</source>
        <translation>The drive did not accept the current password. The password and the auto-clear and auto-log-off settings are as they were before you pressed OK. Check the current password and try again.</translation>
    </message>
    <message id="IDS_ERR_CURRENT_2ND_PASSWORD_INVALID">
        <source>The drive did not accept the current second password. The passwords and the auto-clear and auto-log-off settings are as they were before you pressed OK. Check the current second password and try again.</source>
        <translation>The drive did not accept the current second password. The passwords and the auto-clear and auto-log-off settings are as they were before you pressed OK. Check the current second password and try again.</translation>
    </message>
    <message id="IDS_CLEAR_ALL_CONFIRM">
        <source>Clear the drive completely?

This removes its areas, its passwords and its encryption key. Everything stored on the drive will be lost for good.</source>
        <translation>Clear the drive completely?

This removes its areas, its passwords and its encryption key. Everything stored on the drive will be lost for good.</translation>
    </message>
    <message id="IDS_ERASE_ENCRYPTION_KEY_CONFIRM">
        <source>Erase the encryption key now?

Everything stored in the secure area will be lost for good.</source>
        <translation>Erase the encryption key now?

Everything stored in the secure area will be lost for good.</translation>
    </message>
    <message id="IDS_ERR_TOVAK_NOT_UNLOCKING">
        <source>The drive must be unlocked first.</source>
        <translation>The drive must be unlocked first.</translation>
    </message>
    <message id="IDS_DEVICE_ITEM">
        <source>Device %1</source>
        <translation>Device %1</translation>
    </message>
    <message id="IDS_ERR_USB_PERMISSION">
        <source>A TOVAK drive is attached, but you are not allowed to open it. The udev rule /usr/lib/udev/rules.d/70-tovak.rules gives the user of the local session access: install it with the package (&quot;sudo apt install ./tovak_*.deb&quot;), or run &quot;sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger --subsystem-match=usb&quot; if it is installed already, then unplug the drive and plug it in again.</source>
        <translation>A TOVAK drive is attached, but you are not allowed to open it. The udev rule /usr/lib/udev/rules.d/70-tovak.rules gives the user of the local session access: install it with the package (&quot;sudo apt install ./tovak_*.deb&quot;), or run &quot;sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger --subsystem-match=usb&quot; if it is installed already, then unplug the drive and plug it in again.</translation>
    </message>
    <message id="IDS_SELECT_TITLE">
        <source>Choose a Drive</source>
        <translation>Choose a Drive</translation>
    </message>
    <message id="IDS_SELECT_PROMPT">
        <source>Choose the &amp;drive to work with:</source>
        <translation>Choose the &amp;drive to work with:</translation>
    </message>
    <message id="IDS_UPDATE_BUTTON">
        <source>&amp;Update</source>
        <translation>&amp;Update</translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_COPY">
        <source>The application could not be copied from %1 to %2, so it cannot be started from there. Copy it to this computer yourself, or free space in the folder, and start it again.</source>
        <translation>The application could not be copied from %1 to %2, so it cannot be started from there. Copy it to this computer yourself, or free space in the folder, and start it again.</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_DETAIL">
        <source>%1 could not be released: %2</source>
        <translation>%1 could not be released: %2</translation>
    </message>
    <message id="IDS_AUTHENTICATE_TITLE">
        <source>Unlock Drive</source>
        <translation>Unlock Drive</translation>
    </message>
    <message id="IDS_PASSWORD_FIELD">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="IDS_LABEL_DEVICE_TIME">
        <source>Drive clock:</source>
        <translation>Drive clock:</translation>
    </message>
    <message id="IDS_LABEL_REMAINING_TIME">
        <source>Time left before auto-clear:</source>
        <translation>Time left before auto-clear:</translation>
    </message>
    <message id="IDS_BUTTON_UNLOCK">
        <source>&amp;Unlock</source>
        <translation>&amp;Unlock</translation>
    </message>
    <message id="IDS_LABEL_UNLOCKED">
        <source>The drive is unlocked. Its secure area is open on this computer.</source>
        <translation>The drive is unlocked. Its secure area is open on this computer.</translation>
    </message>
    <message id="IDS_UNLOCKED_TITLE">
        <source>Drive Unlocked</source>
        <translation>Drive Unlocked</translation>
    </message>
    <message id="IDS_UNLOCKING_TITLE">
        <source>Drive Already Unlocked</source>
        <translation>Drive Already Unlocked</translation>
    </message>
    <message id="IDS_LABEL_UNLOCKING">
        <source>This drive is already unlocked. Its secure area is open on this computer.</source>
        <translation>This drive is already unlocked. Its secure area is open on this computer.</translation>
    </message>
    <message id="IDS_BUTTON_SETUP">
        <source>&amp;Settings…</source>
        <translation>&amp;Settings…</translation>
    </message>
    <message id="IDS_BUTTON_LOG_OFF">
        <source>&amp;Lock and Quit</source>
        <translation>&amp;Lock and Quit</translation>
    </message>
    <message id="IDS_BUTTON_LEAVE_UNLOCKED">
        <source>Leave Unlocked and &amp;Quit</source>
        <translation>Leave Unlocked and &amp;Quit</translation>
    </message>
    <message id="IDS_ERR_MEDIA_SCAN">
        <source>The drive's disks could not be found among the devices of this computer, so its volumes could not be checked and released.</source>
        <translation>The drive's disks could not be found among the devices of this computer, so its volumes could not be checked and released.</translation>
    </message>
    <message id="IDS_ERR_AUTHENTICATE_2ND_FAILED">
        <source>The drive did not accept this second password, and the try has used up one of its limited trials. When none is left, the drive erases its key and the data in its secure area is lost for good. Check the password before you try again.</source>
        <translation>The drive did not accept this second password, and the try has used up one of its limited trials. When none is left, the drive erases its key and the data in its secure area is lost for good. Check the password before you try again.</translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_LAUNCH">
        <source>The copy of the application in %1 could not be started. Start it from there yourself.</source>
        <translation>The copy of the application in %1 could not be started. Start it from there yourself.</translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_NOT_BUNDLE">
        <source>This application was started from a removable volume (%1), but not from its own application folder, so it cannot move itself to this computer. Start it from the bin folder of the application folder on the volume, or copy that folder to this computer and start it there.</source>
        <translation>This application was started from a removable volume (%1), but not from its own application folder, so it cannot move itself to this computer. Start it from the bin folder of the application folder on the volume, or copy that folder to this computer and start it there.</translation>
    </message>
    <message id="IDS_ERR_TOVAK_REMOVED">
        <source>The drive was removed. Plug it in again and choose it to go on.</source>
        <translation>The drive was removed. Plug it in again and choose it to go on.</translation>
    </message>
    <message id="IDS_MAIN_SETTINGS_TITLE">
        <source>Drive Settings</source>
        <translation>Drive Settings</translation>
    </message>
    <message id="IDS_LABEL_DRIVE">
        <source>&amp;Drive:</source>
        <translation>&amp;Drive:</translation>
    </message>
    <message id="IDS_LABEL_COMPUTER_TIME">
        <source>Computer clock:</source>
        <translation>Computer clock:</translation>
    </message>
    <message id="IDS_LABEL_AREAS">
        <source>Areas of the dri&amp;ve:</source>
        <translation>Areas of the dri&amp;ve:</translation>
    </message>
    <message id="IDS_COLUMN_DISK">
        <source>Disk</source>
        <translation>Disk</translation>
    </message>
    <message id="IDS_COLUMN_TYPE">
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message id="IDS_COLUMN_CAPACITY">
        <source>Capacity</source>
        <translation>Capacity</translation>
    </message>
    <message id="IDS_BUTTON_AREA_SETTINGS">
        <source>&amp;Areas…</source>
        <translation>&amp;Areas…</translation>
    </message>
    <message id="IDS_BUTTON_PASSWORD_SETTINGS">
        <source>&amp;Passwords…</source>
        <translation>&amp;Passwords…</translation>
    </message>
    <message id="IDS_LABEL_ENCRYPTION_KEY">
        <source>Encryption key:</source>
        <translation>Encryption key:</translation>
    </message>
    <message id="IDS_RADIO_KEY_AUTO">
        <source>&amp;Made by the drive</source>
        <translation>&amp;Made by the drive</translation>
    </message>
    <message id="IDS_RADIO_KEY_MANUAL">
        <source>&amp;Typed by hand</source>
        <translation>&amp;Typed by hand</translation>
    </message>
    <message id="IDS_BUTTON_ENCRYPTION_KEY">
        <source>&amp;Key…</source>
        <translation>&amp;Key…</translation>
    </message>
    <message id="IDS_CHECK_AUTO_CLEAR">
        <source>Erase the key when a period has passed (auto-&amp;clear)</source>
        <translation>Erase the key when a period has passed (auto-&amp;clear)</translation>
    </message>
    <message id="IDS_BUTTON_ERASE_KEY">
        <source>&amp;Erase Key Now…</source>
        <translation>&amp;Erase Key Now…</translation>
    </message>
    <message id="IDS_LABEL_AUTO_CLEAR_PERIOD">
        <source>Erase a&amp;fter:</source>
        <translation>Erase a&amp;fter:</translation>
    </message>
    <message id="IDS_CHECK_AUTO_LOG_OFF">
        <source>Lock the secure area when idle (auto-&amp;log-off)</source>
        <translation>Lock the secure area when idle (auto-&amp;log-off)</translation>
    </message>
    <message id="IDS_LABEL_AUTO_LOG_OFF_PERIOD">
        <source>&amp;Idle for:</source>
        <translation>&amp;Idle for:</translation>
    </message>
    <message id="IDS_A11Y_ERASE_PERIOD_UNIT">
        <source>Unit of the period after which the key is erased</source>
        <translation>Unit of the period after which the key is erased</translation>
    </message>
    <message id="IDS_A11Y_IDLE_PERIOD_UNIT">
        <source>In minutes</source>
        <translation>In minutes</translation>
    </message>
    <message id="IDS_CHECK_SHOW_REMAINING_TIME">
        <source>&amp;Show the time left before the key is erased</source>
        <translation>&amp;Show the time left before the key is erased</translation>
    </message>
    <message id="IDS_BUTTON_SET_TIME">
        <source>Set Drive Cl&amp;ock</source>
        <translation>Set Drive Cl&amp;ock</translation>
    </message>
    <message id="IDS_BUTTON_CLEAR_ALL">
        <source>Clea&amp;r All…</source>
        <translation>Clea&amp;r All…</translation>
    </message>
    <message id="IDS_AREA_SETTINGS_TITLE">
        <source>Areas</source>
        <translation>Areas</translation>
    </message>
    <message id="IDS_LABEL_DISK1_CAPACITY">
        <source>Disk &amp;1 (MB):</source>
        <translation>Disk &amp;1 (MB):</translation>
    </message>
    <message id="IDS_LABEL_DISK2_CAPACITY">
        <source>Disk &amp;2 (MB):</source>
        <translation>Disk &amp;2 (MB):</translation>
    </message>
    <message id="IDS_LABEL_DISK3_CAPACITY">
        <source>Disk &amp;3 (MB):</source>
        <translation>Disk &amp;3 (MB):</translation>
    </message>
    <message id="IDS_CHECK_DISK1_SECURE">
        <source>Disk 1 is the &amp;secure area</source>
        <translation>Disk 1 is the &amp;secure area</translation>
    </message>
    <message id="IDS_CHECK_DISK2_SECURE">
        <source>Disk 2 is the s&amp;ecure area</source>
        <translation>Disk 2 is the s&amp;ecure area</translation>
    </message>
    <message id="IDS_CHECK_DISK3_SECURE">
        <source>Disk 3 is the se&amp;cure area</source>
        <translation>Disk 3 is the se&amp;cure area</translation>
    </message>
    <message id="IDS_ENCRYPTION_KEY_TITLE">
        <source>Encryption Key</source>
        <translation>Encryption Key</translation>
    </message>
    <message id="IDS_LABEL_ENCRYPTION_KEY_TEXT">
        <source>&amp;Key, 2 to 128 hexadecimal digits (an even number):</source>
        <translation>&amp;Key, 2 to 128 hexadecimal digits (an even number):</translation>
    </message>
    <message id="IDS_KEY_NOT_HEXADECIMAL">
        <source>The key may hold only the hexadecimal digits 0 to 9 and A to F.</source>
        <translation>The key may hold only the hexadecimal digits 0 to 9 and A to F.</translation>
    </message>
    <message id="IDS_KEY_TOO_LONG">
        <source>The key has more than 128 digits.</source>
        <translation>The key has more than 128 digits.</translation>
    </message>
    <message id="IDS_KEY_ODD_LENGTH">
        <source>The key needs an even number of digits, two for each byte.</source>
        <translation>The key needs an even number of digits, two for each byte.</translation>
    </message>
    <message id="IDS_KEY_ALL_ZEROS">
        <source>A key of zeros only is no key: the drive refuses it.</source>
        <translation>A key of zeros only is no key: the drive refuses it.</translation>
    </message>
    <message id="IDS_PASSWORD_SETTINGS_TITLE">
        <source>Passwords</source>
        <translation>Passwords</translation>
    </message>
    <message id="IDS_PASSWORD_CHANGE_TITLE">
        <source>Change Passwords</source>
        <translation>Change Passwords</translation>
    </message>
    <message id="IDS_RADIO_1ST_PASSWORD_ONLY">
        <source>&amp;One password</source>
        <translation>&amp;One password</translation>
    </message>
    <message id="IDS_RADIO_1ST_AND_2ND_PASSWORD">
        <source>&amp;Two passwords</source>
        <translation>&amp;Two passwords</translation>
    </message>
    <message id="IDS_LABEL_CURRENT_1ST_PASSWORD">
        <source>C&amp;urrent first password:</source>
        <translation>C&amp;urrent first password:</translation>
    </message>
    <message id="IDS_LABEL_CURRENT_2ND_PASSWORD">
        <source>Cu&amp;rrent second password:</source>
        <translation>Cu&amp;rrent second password:</translation>
    </message>
    <message id="IDS_LABEL_NEW_1ST_PASSWORD">
        <source>&amp;First password:</source>
        <translation>&amp;First password:</translation>
    </message>
    <message id="IDS_LABEL_AGAIN_1ST_PASSWORD">
        <source>First password &amp;again:</source>
        <translation>First password &amp;again:</translation>
    </message>
    <message id="IDS_LABEL_NEW_2ND_PASSWORD">
        <source>&amp;Second password:</source>
        <translation>&amp;Second password:</translation>
    </message>
    <message id="IDS_LABEL_AGAIN_2ND_PASSWORD">
        <source>Second password a&amp;gain:</source>
        <translation>Second password a&amp;gain:</translation>
    </message>
    <message id="IDS_LABEL_NUMBER_OF_TRIALS">
        <source>Tries allo&amp;wed for the second password (1 to 99):</source>
        <translation>Tries allo&amp;wed for the second password (1 to 99):</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_MOUNTS_UNREADABLE">
        <source>the computer's list of mounted volumes could not be read, so it is not known whether the drive is still in use</source>
        <translation>the computer's list of mounted volumes could not be read, so it is not known whether the drive is still in use</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_HOLDERS_UNREADABLE">
        <source>the computer could not tell which encrypted containers or logical volumes use it</source>
        <translation>the computer could not tell which encrypted containers or logical volumes use it</translation>
    </message>
    <message id="IDS_ERR_TOOL_VOLUME_TOO_SMALL">
        <source>The utility (%1 MB) does not fit on the tool volume at %2, which has %3 MB free, so it has not been copied there.</source>
        <translation>The utility (%1 MB) does not fit on the tool volume at %2, which has %3 MB free, so it has not been copied there.</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_USED_BY">
        <source>Programs of yours that use it: %1</source>
        <translation>Programs of yours that use it: %1</translation>
    </message>
    <message id="IDS_ERR_FORMAT_NOT_RELEASED">
        <source>%1 on it could not be released (%2), so nothing was erased</source>
        <translation>%1 on it could not be released (%2), so nothing was erased</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_STILL_MOUNTED">
        <source>it is still mounted at %1</source>
        <translation>it is still mounted at %1</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_NO_LVM_SUPPORT">
        <source>it is a logical volume, which the computer's disk service can only close with its LVM support: install the package udisks2-lvm2, then try again</source>
        <translation>it is a logical volume, which the computer's disk service can only close with its LVM support: install the package udisks2-lvm2, then try again</translation>
    </message>
    <message id="IDS_ERR_CURRENT_1ST_PASSWORD_INVALID_2ND_SET">
        <source>The drive did not accept the current first password. The first password and the auto-clear and auto-log-off settings have not been changed. Check the current first password and try again.</source>
        <translation>The drive did not accept the current first password. The first password and the auto-clear and auto-log-off settings have not been changed. Check the current first password and try again.</translation>
    </message>
    <message id="IDS_ERR_LOGOFF_STILL_UNLOCKED">
        <source>The drive has not been locked: it is still unlocked, and its secure area is still open on this computer.</source>
        <translation>The drive has not been locked: it is still unlocked, and its secure area is still open on this computer.</translation>
    </message>
    <message id="IDS_ERR_MEDIA_SCAN_NOT_CLEARED">
        <source>The drive's disks could not be found among the devices of this computer, so its volumes could not be checked and released. Nothing has been sent to the drive; it has not been cleared.</source>
        <translation>The drive's disks could not be found among the devices of this computer, so its volumes could not be checked and released. Nothing has been sent to the drive; it has not been cleared.</translation>
    </message>
    <message id="IDS_ERR_FORMAT_DETAIL">
        <source>%1 could not be formatted: %2

The drive's new settings are in force; only the tool volume with the utility is missing.</source>
        <translation>%1 could not be formatted: %2

The drive's new settings are in force; only the tool volume with the utility is missing.</translation>
    </message>
    <message id="IDS_ERR_PASSWORD_UNUSABLE">
        <source>A password contains a character that cannot be used on the drive. Nothing more has been written to the drive; choose the passwords again.</source>
        <translation>A password contains a character that cannot be used on the drive. Nothing more has been written to the drive; choose the passwords again.</translation>
    </message>
    <message id="IDS_ERR_DRIVE_TIMEOUT">
        <source>The drive did not answer in time. What was asked of it may have taken effect or not: check the drive's state (unplug it, plug it in again and open the utility) before you go on.</source>
        <translation>The drive did not answer in time. What was asked of it may have taken effect or not: check the drive's state (unplug it, plug it in again and open the utility) before you go on.</translation>
    </message>
    <message id="IDS_ERR_DRIVE_IO">
        <source>The connection to the drive failed during the request. What was asked of it may have taken effect or not: check the drive's state (unplug it, plug it in again and open the utility) before you go on.</source>
        <translation>The connection to the drive failed during the request. What was asked of it may have taken effect or not: check the drive's state (unplug it, plug it in again and open the utility) before you go on.</translation>
    </message>
    <message id="IDS_LABEL_CHANGE_NEW_1ST_PASSWORD">
        <source>&amp;New first password:</source>
        <translation>&amp;New first password:</translation>
    </message>
    <message id="IDS_LABEL_CHANGE_AGAIN_1ST_PASSWORD">
        <source>New first password &amp;again:</source>
        <translation>New first password &amp;again:</translation>
    </message>
    <message id="IDS_LABEL_CHANGE_NEW_2ND_PASSWORD">
        <source>N&amp;ew second password:</source>
        <translation>N&amp;ew second password:</translation>
    </message>
    <message id="IDS_LABEL_CHANGE_AGAIN_2ND_PASSWORD">
        <source>New second password a&amp;gain:</source>
        <translation>New second password a&amp;gain:</translation>
    </message>
    <message id="IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING">
        <source>The drive's new settings were written before it was asked to reconnect, and they are in force: unlock it with its new passwords. Only its tool volume, which holds a copy of this program, could not be made.</source>
        <translation>The drive's new settings were written before it was asked to reconnect, and they are in force: unlock it with its new passwords. Only its tool volume, which holds a copy of this program, could not be made.</translation>
    </message>
    <message id="IDS_ERR_MEDIA_SCAN_NOT_SET_UP">
        <source>The drive's disks could not be found among the devices of this computer, so its volumes could not be checked and released. Nothing has been sent to the drive; it has not been set up.</source>
        <translation>The drive's disks could not be found among the devices of this computer, so its volumes could not be checked and released. Nothing has been sent to the drive; it has not been set up.</translation>
    </message>
    <message id="IDS_ERR_TOOL_VOLUME_NOT_MOUNTED">
        <source>The drive's tool volume was made, but this computer did not mount it, so the utility could not be copied onto it.</source>
        <translation>The drive's tool volume was made, but this computer did not mount it, so the utility could not be copied onto it.</translation>
    </message>
    <message id="IDS_CTL_CLOCK_SET">
        <source>clock set</source>
        <translation>clock set</translation>
    </message>
    <message id="IDS_CTL_CLOCK_NOT_SET">
        <source>clock not set</source>
        <translation>clock not set</translation>
    </message>
    <message id="IDS_CTL_OFF">
        <source>off</source>
        <translation>off</translation>
    </message>
    <message id="IDS_CTL_YES">
        <source>yes</source>
        <translation>yes</translation>
    </message>
    <message id="IDS_CTL_NO">
        <source>no</source>
        <translation>no</translation>
    </message>
    <message id="IDS_CTL_STATE_NO_SECURE_AREA">
        <source>no secure area</source>
        <translation>no secure area</translation>
    </message>
    <message id="IDS_CTL_STATE_LOCKED_FIRST">
        <source>locked, waiting for the first of two passwords</source>
        <translation>locked, waiting for the first of two passwords</translation>
    </message>
    <message id="IDS_CTL_STATE_LOCKED_SECOND">
        <source>locked, waiting for the second password</source>
        <translation>locked, waiting for the second password</translation>
    </message>
    <message id="IDS_CTL_STATE_LOCKED">
        <source>locked</source>
        <translation>locked</translation>
    </message>
    <message id="IDS_CTL_STATE_UNLOCKED">
        <source>unlocked</source>
        <translation>unlocked</translation>
    </message>
    <message id="IDS_CTL_STATE_FULL_LOCK">
        <source>fully locked</source>
        <translation>fully locked</translation>
    </message>
    <message id="IDS_CTL_STATE_OTHER">
        <source>in state %1, which calls for nothing</source>
        <translation>in state %1, which calls for nothing</translation>
    </message>
    <message id="IDS_CTL_LABEL_STATE">
        <source>Security state</source>
        <translation>Security state</translation>
    </message>
    <message id="IDS_CTL_LABEL_AREA">
        <source>Area %1</source>
        <translation>Area %1</translation>
    </message>
    <message id="IDS_CTL_LABEL_SHOW_REMAINING_TIME">
        <source>Time left shown</source>
        <translation>Time left shown</translation>
    </message>
    <message id="IDS_CTL_PASSWORD_UNACCEPTABLE">
        <source>The password was not sent: a password of the drive has 1 to 32 characters, each of them one the drive can take.</source>
        <translation>The password was not sent: a password of the drive has 1 to 32 characters, each of them one the drive can take.</translation>
    </message>
    <message id="IDS_CTL_FULL_LOCK_CLOCK">
        <source>The drive is fully locked because its clock is not set. Set it with &quot;tovakctl set-clock&quot;, then unlock the drive.</source>
        <translation>The drive is fully locked because its clock is not set. Set it with &quot;tovakctl set-clock&quot;, then unlock the drive.</translation>
    </message>
    <message id="IDS_CTL_NO_DRIVE_SERIAL">
        <source>No TOVAK drive with the serial number %1 is plugged in (&quot;tovakctl list&quot; shows the drives).</source>
        <translation>No TOVAK drive with the serial number %1 is plugged in (&quot;tovakctl list&quot; shows the drives).</translation>
    </message>
    <message id="IDS_CTL_SEVERAL_DRIVES">
        <source>Several TOVAK drives are plugged in: choose one with --drive SERIAL (&quot;tovakctl list&quot; shows them).</source>
        <translation>Several TOVAK drives are plugged in: choose one with --drive SERIAL (&quot;tovakctl list&quot; shows them).</translation>
    </message>
    <message id="IDS_CTL_NOTHING_TO_UNLOCK">
        <source>The drive has no secure area to unlock.</source>
        <translation>The drive has no secure area to unlock.</translation>
    </message>
    <message id="IDS_CTL_NO_PASSWORD">
        <source>No password was read: the input ended first. Nothing was sent to the drive.</source>
        <translation>No password was read: the input ended first. Nothing was sent to the drive.</translation>
    </message>
    <message id="IDS_CTL_SECURE_DISK_MISSING">
        <source>The drive is unlocked, but this computer shows no disk of its secure area.</source>
        <translation>The drive is unlocked, but this computer shows no disk of its secure area.</translation>
    </message>
    <message id="IDS_CTL_CANCELLED">
        <source>Nothing was done.</source>
        <translation>Nothing was done.</translation>
    </message>
    <message id="IDS_CTL_NEEDS_YES">
        <source>This command erases what the drive holds, and there is no terminal to ask on: give --yes to go on. Nothing was sent to the drive.</source>
        <translation>This command erases what the drive holds, and there is no terminal to ask on: give --yes to go on. Nothing was sent to the drive.</translation>
    </message>
    <message id="IDS_CTL_CONFIRM_CHOICES">
        <source>[y/N]</source>
        <translation>[y/N]</translation>
    </message>
    <message id="IDS_CTL_CONFIRM_YES">
        <source>y</source>
        <translation>y</translation>
    </message>
    <message id="IDS_CHANGE_PASSWORD_IN_FORCE">
        <source>The drive has already taken the new password: unlock it with the new password from now on. Pressing OK again sends the new password as the current one.</source>
        <translation>The drive has already taken the new password: unlock it with the new password from now on. Pressing OK again sends the new password as the current one.</translation>
    </message>
    <message id="IDS_CHANGE_2ND_PASSWORD_IN_FORCE">
        <source>The drive has already taken the new second password and its number of trials, but it still has its old first password: unlock it with the old first password and the new second password. Pressing OK again sends the new second password as the current one.</source>
        <translation>The drive has already taken the new second password and its number of trials, but it still has its old first password: unlock it with the old first password and the new second password. Pressing OK again sends the new second password as the current one.</translation>
    </message>
    <message id="IDS_CHANGE_BOTH_PASSWORDS_IN_FORCE">
        <source>The drive has already taken both new passwords: unlock it with the new first and the new second password from now on. Pressing OK again sends them as the current ones.</source>
        <translation>The drive has already taken both new passwords: unlock it with the new first and the new second password from now on. Pressing OK again sends them as the current ones.</translation>
    </message>
    <message id="IDS_CTL_TRIALS_NEEDED">
        <source>The drive has two passwords: give the number of trials of the second one with --trials N (1 to 99). Nothing was sent to the drive.</source>
        <translation>The drive has two passwords: give the number of trials of the second one with --trials N (1 to 99). Nothing was sent to the drive.</translation>
    </message>
    <message id="IDS_CTL_NOT_BLANK">
        <source>The drive is set up already: setup takes a blank drive only (clear it first to set it up afresh). Nothing was sent to the drive.</source>
        <translation>The drive is set up already: setup takes a blank drive only (clear it first to set it up afresh). Nothing was sent to the drive.</translation>
    </message>
    <message id="IDS_CTL_PLAN_TOO_LARGE">
        <source>The plan&apos;s areas do not fit the drive: together they may take at most %1 MB. Nothing was sent to the drive.</source>
        <translation>The plan&apos;s areas do not fit the drive: together they may take at most %1 MB. Nothing was sent to the drive.</translation>
    </message>
    <message id="IDS_CTL_SETUP_NOT_INTERRUPTIBLE">
        <source>The drive is being set up: it cannot be stopped now, or it would be left half set up.</source>
        <translation>The drive is being set up: it cannot be stopped now, or it would be left half set up.</translation>
    </message>
    <message id="IDS_CTL_PASSWORDS_DIFFER">
        <source>The new password was typed differently the second time. Nothing was sent to the drive.</source>
        <translation>The new password was typed differently the second time. Nothing was sent to the drive.</translation>
    </message>
    <message id="IDS_CLI_DESCRIPTION">
        <source>Unlock, lock and set up hardware-encrypting USB drives with time limits.</source>
        <translation>Unlock, lock and set up hardware-encrypting USB drives with time limits.</translation>
    </message>
    <message id="IDS_CLI_SIMULATE">
        <source>Work with the simulated drives kept in DIR (default: $XDG_STATE_HOME/tovak/simulated-drives) instead of drives on USB.</source>
        <translation>Work with the simulated drives kept in DIR (default: $XDG_STATE_HOME/tovak/simulated-drives) instead of drives on USB.</translation>
    </message>
    <message id="IDS_CLI_DIR">
        <source>The folder of the simulated drives, with --simulate.</source>
        <translation>The folder of the simulated drives, with --simulate.</translation>
    </message>
    <message id="IDS_CLI_QT_OPTIONS">
        <source>Qt's standard options are accepted as well: %1.</source>
        <translation>Qt's standard options are accepted as well: %1.</translation>
    </message>
    <message id="IDS_CLI_UNKNOWN_OPTION">
        <source>unknown option %1 (see tovak --help)</source>
        <translation>unknown option %1 (see tovak --help)</translation>
    </message>
    <message id="IDS_CLI_UNEXPECTED_ARGUMENT">
        <source>unexpected argument %1 (see tovak --help)</source>
        <translation>unexpected argument %1 (see tovak --help)</translation>
    </message>
    <message id="IDS_CLI_FOLDER_NAME_EMPTY">
        <source>--simulate: the folder name is empty</source>
        <translation>--simulate: the folder name is empty</translation>
    </message>
    <message id="IDS_CLI_FOLDER_NOT_WRITABLE">
        <source>--simulate: the folder %1 cannot be written</source>
        <translation>--simulate: the folder %1 cannot be written</translation>
    </message>
    <message id="IDS_ERR_SETUP_PARTLY_DONE">
        <source>The drive took part of the new setup before this failure and is now partly set up. Pressing OK again sends the whole setup again from the start. If the drive has been unplugged since, start the utility again with the drive plugged in: Clear All makes it blank again, and it can then be set up.</source>
        <translation>The drive took part of the new setup before this failure and is now partly set up. Pressing OK again sends the whole setup again from the start. If the drive has been unplugged since, start the utility again with the drive plugged in: Clear All makes it blank again, and it can then be set up.</translation>
    </message>
    <message id="IDS_CLEAR_ALL_PARTLY_SET_UP_CONFIRM">
        <source>The drive is partly set up: an earlier setup stopped after the drive took its encryption key, and the drive refuses to clear its areas while it holds the key. Erase the key as well, and clear the drive?

Everything stored in its secure area will be lost for good.</source>
        <translation>The drive is partly set up: an earlier setup stopped after the drive took its encryption key, and the drive refuses to clear its areas while it holds the key. Erase the key as well, and clear the drive?

Everything stored in its secure area will be lost for good.</translation>
    </message>
    <message id="IDS_CTL_MOUNT_FAILED">
        <source>The drive is unlocked, but its secure volume %1 could not be mounted: %2</source>
        <translation>The drive is unlocked, but its secure volume %1 could not be mounted: %2</translation>
    </message>
</context>
</TS>
