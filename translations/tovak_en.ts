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
        <source>Enter the second password of the drive:</source>
        <translation>Enter the second password of the drive:</translation>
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
        <source>days</source>
        <translation>days</translation>
    </message>
    <message id="IDS_HOURS">
        <source>hours</source>
        <translation>hours</translation>
    </message>
    <message id="IDS_MIN">
        <source>min</source>
        <translation>min</translation>
    </message>
    <message id="IDS_EXPIRED">
        <source>Expired</source>
        <translation>Expired</translation>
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
        <source>You chose to enter the encryption key yourself, but no key has been entered yet.</source>
        <translation>You chose to enter the encryption key yourself, but no key has been entered yet.</translation>
    </message>
    <message id="IDS_ERR_CURRENT_1ST_PASSWORD_INVALID">
        <source>The drive did not accept the current password. Nothing has been changed.</source>
        <translation>The drive did not accept the current password. Nothing has been changed.</translation>
    </message>
    <message id="IDS_ERR_CURRENT_2ND_PASSWORD_INVALID">
        <source>The drive did not accept the current second password. Nothing has been changed.</source>
        <translation>The drive did not accept the current second password. Nothing has been changed.</translation>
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
        <source>A TOVAK drive is attached, but you are not allowed to open it. Install the udev rule 70-tovak.rules: copy it from the packaging folder to /etc/udev/rules.d/, run &quot;sudo udevadm control --reload&quot;, then unplug the drive and plug it in again.</source>
        <translation>A TOVAK drive is attached, but you are not allowed to open it. Install the udev rule 70-tovak.rules: copy it from the packaging folder to /etc/udev/rules.d/, run &quot;sudo udevadm control --reload&quot;, then unplug the drive and plug it in again.</translation>
    </message>
    <message id="IDS_SELECT_TITLE">
        <source>Choose a Drive</source>
        <translation>Choose a Drive</translation>
    </message>
    <message id="IDS_SELECT_PROMPT">
        <source>Choose the drive to work with:</source>
        <translation>Choose the drive to work with:</translation>
    </message>
    <message id="IDS_UPDATE_BUTTON">
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_COPY">
        <source>The application could not be copied from %1 to %2, so it cannot be started from there. Copy it to this computer yourself, or free space in the folder, and start it again.</source>
        <translation>The application could not be copied from %1 to %2, so it cannot be started from there. Copy it to this computer yourself, or free space in the folder, and start it again.</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_DETAIL">
        <source>%1 could not be released: %2</source>
        <translation>%1 could not be released: %2</translation>
    </message>
    <message id="IDS_SETUP_NOT_AVAILABLE">
        <source>Setting up or changing a drive is not available in this version of the utility. The drive has not been changed.</source>
        <translation>Setting up or changing a drive is not available in this version of the utility. The drive has not been changed.</translation>
    </message>
    <message id="IDS_AUTHENTICATE_TITLE">
        <source>Unlock Drive</source>
        <translation>Unlock Drive</translation>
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
        <source>Unlock</source>
        <translation>Unlock</translation>
    </message>
    <message id="IDS_LABEL_UNLOCKED">
        <source>The drive is unlocked. Its secure area is open on this computer.</source>
        <translation>The drive is unlocked. Its secure area is open on this computer.</translation>
    </message>
    <message id="IDS_LABEL_UNLOCKING">
        <source>This drive is already unlocked. Its secure area is open on this computer.</source>
        <translation>This drive is already unlocked. Its secure area is open on this computer.</translation>
    </message>
    <message id="IDS_BUTTON_SETUP">
        <source>Settings…</source>
        <translation>Settings…</translation>
    </message>
    <message id="IDS_BUTTON_LOG_OFF">
        <source>Lock and Quit</source>
        <translation>Lock and Quit</translation>
    </message>
    <message id="IDS_BUTTON_LEAVE_UNLOCKED">
        <source>Leave Unlocked and Quit</source>
        <translation>Leave Unlocked and Quit</translation>
    </message>
</context>
</TS>
