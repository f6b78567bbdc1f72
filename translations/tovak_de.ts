<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name></name>
    <message id="IDS_APP_TITLE">
        <source>TOVAK Drive Utility</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="OK">
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_CANCEL_BUTTON">
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ENTER_1ST_PASSWORD">
        <source>Enter the password of the drive:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ENTER_2ND_PASSWORD">
        <source>Enter the second password of the drive. Each wrong try uses up one of its limited trials; when none is left, the drive erases its key and the data in its secure area is lost for good:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_FULLLOCK_TIME_STATUS_INVALID">
        <source>The drive is fully locked and its clock is not set, so it cannot tell how much time remains.

Set the drive&apos;s clock to this computer&apos;s time, %1?

The utility closes afterwards either way.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_SET_CURRENT_YIME">
        <source>The drive&apos;s clock has been set. The utility will now close; start it again to unlock the drive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_TOVAK_DRIVE_LOST">
        <source>The drive is fully locked, and the data in its secure area has been lost. The drive can be set up again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_AUTHENTICATE_FAILED">
        <source>The drive did not accept this password. Check it and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_NOT_FOUND_TOVAK">
        <source>No TOVAK drive found. Plug the drive in and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_COMMAND_FAIL">
        <source>The drive did not carry out the request, and it did not say why.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_COMMAND_FAIL_WITH_SENSE_INFO">
        <source>The drive did not carry out the request (sense key %1, code %2, qualifier %3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_UNMOUNT">
        <source>The drive&apos;s volumes could not all be released. Close any files or windows that use the drive, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_TIME_SYNC_COMPLETE">
        <source>The drive&apos;s clock now matches this computer&apos;s. The utility will now close; start it again to go on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_TIME_STATUS_INVALID">
        <source>Clock not set</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_DAYS">
        <source>days</source>
        <oldsource>%n day(s)</oldsource>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_HOURS">
        <source>hours</source>
        <oldsource>%n hour(s)</oldsource>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_MIN">
        <source>min</source>
        <oldsource>%n min</oldsource>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_EXPIRED">
        <source>Expired</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_NOW_SETTING">
        <source>Setting up the drive. Please do not unplug it...</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_SETTING_COMPLETE">
        <source>The drive has been set up. Press OK to finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_FORMAT">
        <source>The drive&apos;s tool area could not be formatted. The utility will now close.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_FILE_COPY">
        <source>The utility could not be copied onto the drive.

From: %1
To: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_SPINUP">
        <source>The drive did not become ready in time. Unplug it, plug it in again and start the utility again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_TOTAL_CAPACITY">
        <source>Total capacity: %1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_FREE_CAPACITY">
        <source>Free capacity: %1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_CAPACITY_OVER">
        <source>The areas are larger than the drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ALL_SECTORS">
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_FREE_AREA">
        <source>Free</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_NORMAL_AREA">
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_SECURE_AREA">
        <source>Secure</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_ENCRYPTION_MANUAL_KEY_NOT_SETUP">
        <source>You chose to enter the encryption key yourself, but no key has been entered yet. Press Key… to enter it, or choose to have the key made by the drive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_CURRENT_1ST_PASSWORD_INVALID">
        <source>The drive did not accept the current password. The password and the auto-clear and auto-log-off settings are as they were before you pressed OK. Check the current password and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_CURRENT_2ND_PASSWORD_INVALID">
        <source>The drive did not accept the current second password. The passwords and the auto-clear and auto-log-off settings are as they were before you pressed OK. Check the current second password and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_CLEAR_ALL_CONFIRM">
        <source>Clear the drive completely?

This removes its areas, its passwords and its encryption key. Everything stored on the drive will be lost for good.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERASE_ENCRYPTION_KEY_CONFIRM">
        <source>Erase the encryption key now?

Everything stored in the secure area will be lost for good.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_TOVAK_NOT_UNLOCKING">
        <source>The drive must be unlocked first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_DEVICE_ITEM">
        <source>Device %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_USB_PERMISSION">
        <source>A TOVAK drive is attached, but you are not allowed to open it. Install the udev rule 70-tovak.rules: copy it from the packaging folder to /etc/udev/rules.d/, run &quot;sudo udevadm control --reload&quot;, then unplug the drive and plug it in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_SELECT_TITLE">
        <source>Choose a Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_SELECT_PROMPT">
        <source>Choose the drive to work with:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_UPDATE_BUTTON">
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_COPY">
        <source>The application could not be copied from %1 to %2, so it cannot be started from there. Copy it to this computer yourself, or free space in the folder, and start it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_DETAIL">
        <source>%1 could not be released: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_SETUP_NOT_AVAILABLE">
        <source>Setting up or changing a drive is not available in this version of the utility. The drive has not been changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_AUTHENTICATE_TITLE">
        <source>Unlock Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_DEVICE_TIME">
        <source>Drive clock:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_REMAINING_TIME">
        <source>Time left before auto-clear:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_UNLOCK">
        <source>Unlock</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_UNLOCKED">
        <source>The drive is unlocked. Its secure area is open on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_UNLOCKING">
        <source>This drive is already unlocked. Its secure area is open on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_SETUP">
        <source>Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_LOG_OFF">
        <source>Lock and Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_LEAVE_UNLOCKED">
        <source>Leave Unlocked and Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_MEDIA_SCAN">
        <source>The drive&apos;s disks could not be found among the devices of this computer, so its volumes could not be checked and released.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_AUTHENTICATE_2ND_FAILED">
        <source>The drive did not accept this second password, and the try has used up one of its limited trials. When none is left, the drive erases its key and the data in its secure area is lost for good. Check the password before you try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_LAUNCH">
        <source>The copy of the application in %1 could not be started. Start it from there yourself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_NOT_BUNDLE">
        <source>This application was started from a removable volume (%1), but not from its own application folder, so it cannot move itself to this computer. Start it from the bin folder of the application folder on the volume, or copy that folder to this computer and start it there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_TOVAK_REMOVED">
        <source>The drive was removed. Plug it in again and choose it to go on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_MAIN_SETTINGS_TITLE">
        <source>Drive Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_DRIVE">
        <source>&amp;Drive:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_COMPUTER_TIME">
        <source>Computer clock:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_AREAS">
        <source>Areas of the dri&amp;ve:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_COLUMN_DISK">
        <source>Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_COLUMN_TYPE">
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_COLUMN_CAPACITY">
        <source>Capacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_AREA_SETTINGS">
        <source>&amp;Areas…</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_PASSWORD_SETTINGS">
        <source>&amp;Passwords…</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_ENCRYPTION_KEY">
        <source>Encryption key:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_RADIO_KEY_AUTO">
        <source>&amp;Made by the drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_RADIO_KEY_MANUAL">
        <source>&amp;Typed by hand</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_ENCRYPTION_KEY">
        <source>&amp;Key…</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_CHECK_AUTO_CLEAR">
        <source>Erase the key when a period has passed (auto-&amp;clear)</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_ERASE_KEY">
        <source>&amp;Erase Key Now…</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_AUTO_CLEAR_PERIOD">
        <source>Erase a&amp;fter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_CHECK_AUTO_LOG_OFF">
        <source>Lock the secure area when idle (auto-&amp;log-off)</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_AUTO_LOG_OFF_PERIOD">
        <source>&amp;Idle for:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_CHECK_SHOW_REMAINING_TIME">
        <source>&amp;Show the time left before the key is erased</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_SET_TIME">
        <source>Set Drive Cl&amp;ock</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_BUTTON_CLEAR_ALL">
        <source>Clea&amp;r All…</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_AREA_SETTINGS_TITLE">
        <source>Areas</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_DISK1_CAPACITY">
        <source>Disk &amp;1 (MB):</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_DISK2_CAPACITY">
        <source>Disk &amp;2 (MB):</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_DISK3_CAPACITY">
        <source>Disk &amp;3 (MB):</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_CHECK_DISK1_SECURE">
        <source>Disk 1 is the secure area</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_CHECK_DISK2_SECURE">
        <source>Disk 2 is the secure area</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_CHECK_DISK3_SECURE">
        <source>Disk 3 is the secure area</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ENCRYPTION_KEY_TITLE">
        <source>Encryption Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_ENCRYPTION_KEY_TEXT">
        <source>&amp;Key, 2 to 128 hexadecimal digits (an even number):</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_PASSWORD_SETTINGS_TITLE">
        <source>Passwords</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_PASSWORD_CHANGE_TITLE">
        <source>Change Passwords</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_RADIO_1ST_PASSWORD_ONLY">
        <source>&amp;One password</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_RADIO_1ST_AND_2ND_PASSWORD">
        <source>&amp;Two passwords</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_CURRENT_1ST_PASSWORD">
        <source>C&amp;urrent first password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_CURRENT_2ND_PASSWORD">
        <source>Cu&amp;rrent second password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_NEW_1ST_PASSWORD">
        <source>&amp;First password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_AGAIN_1ST_PASSWORD">
        <source>First password &amp;again:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_NEW_2ND_PASSWORD">
        <source>&amp;Second password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_AGAIN_2ND_PASSWORD">
        <source>Second password a&amp;gain:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_NUMBER_OF_TRIALS">
        <source>Tries allo&amp;wed for the second password (1 to 99):</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_MOUNTS_UNREADABLE">
        <source>the computer&apos;s list of mounted volumes could not be read, so it is not known whether the drive is still in use</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_HOLDERS_UNREADABLE">
        <source>the computer could not tell which encrypted containers or logical volumes use it</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_CURRENT_1ST_PASSWORD_INVALID_2ND_SET">
        <source>The drive did not accept the current first password. The first password and the auto-clear and auto-log-off settings have not been changed, but the new second password and its number of trials are already set on the drive. To try again, enter the new second password as the current second password, and check the current first password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_LOGOFF_STILL_UNLOCKED">
        <source>The drive has not been locked: it is still unlocked, and its secure area is still open on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_MEDIA_SCAN_NOT_CLEARED">
        <source>The drive&apos;s disks could not be found among the devices of this computer, so its volumes could not be checked and released. Nothing has been sent to the drive; it has not been cleared.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_FORMAT_DETAIL">
        <source>%1 could not be formatted: %2

The drive&apos;s new settings are in force; only the tool volume with the utility is missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_PASSWORD_UNUSABLE">
        <source>A password contains a character that cannot be used on the drive. Nothing more has been written to the drive; choose the passwords again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_ERR_DRIVE_TIMEOUT">
        <source>The drive did not answer in time. What was asked of it may have taken effect or not: check the drive&apos;s state (unplug it, plug it in again and open the utility) before you go on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_CHANGE_NEW_1ST_PASSWORD">
        <source>&amp;New first password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_CHANGE_AGAIN_1ST_PASSWORD">
        <source>New first password &amp;again:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_CHANGE_NEW_2ND_PASSWORD">
        <source>N&amp;ew second password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_LABEL_CHANGE_AGAIN_2ND_PASSWORD">
        <source>New second password a&amp;gain:</source>
        <translation type="unfinished"></translation>
    </message>
    <message id="IDS_COUNT_DAYS" numerus="yes">
        <source>%n day(s)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message id="IDS_COUNT_HOURS" numerus="yes">
        <source>%n hour(s)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message id="IDS_COUNT_MIN" numerus="yes">
        <source>%n min</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
</TS>
