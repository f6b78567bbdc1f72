<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name></name>
    <message id="IDS_APP_TITLE">
        <source>TOVAK Drive Utility</source>
        <translation>TOVAK-Laufwerksprogramm</translation>
    </message>
    <message id="OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="IDS_CANCEL_BUTTON">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="IDS_ENTER_1ST_PASSWORD">
        <source>Enter the password of the drive:</source>
        <translation>Geben Sie das Passwort des Laufwerks ein:</translation>
    </message>
    <message id="IDS_ENTER_2ND_PASSWORD">
        <source>Enter the second password of the drive. Each wrong try uses up one of its limited trials; when none is left, the drive erases its key and the data in its secure area is lost for good:</source>
        <translation>Geben Sie das zweite Passwort des Laufwerks ein. Jede falsche Eingabe verbraucht einen seiner begrenzten Versuche; sind keine mehr übrig, löscht das Laufwerk seinen Schlüssel, und die Daten in seinem sicheren Bereich sind unwiederbringlich verloren:</translation>
    </message>
    <message id="IDS_FULLLOCK_TIME_STATUS_INVALID">
        <source>The drive is fully locked and its clock is not set, so it cannot tell how much time remains.

Set the drive's clock to this computer's time, %1?

The utility closes afterwards either way.</source>
        <translation>Das Laufwerk ist vollständig gesperrt, und seine Uhr ist nicht gestellt, daher kann es nicht sagen, wie viel Zeit noch bleibt.

Soll die Uhr des Laufwerks auf die Zeit dieses Computers, %1, gestellt werden?

Das Programm wird danach in jedem Fall beendet.</translation>
    </message>
    <message id="IDS_SET_CURRENT_YIME">
        <source>The drive's clock has been set. The utility will now close; start it again to unlock the drive.</source>
        <translation>Die Uhr des Laufwerks wurde gestellt. Das Programm wird jetzt beendet; starten Sie es erneut, um das Laufwerk zu entsperren.</translation>
    </message>
    <message id="IDS_ERR_TOVAK_DRIVE_LOST">
        <source>The drive is fully locked, and the data in its secure area has been lost. The drive can be set up again.</source>
        <translation>Das Laufwerk ist vollständig gesperrt, und die Daten in seinem sicheren Bereich sind verloren. Das Laufwerk kann neu eingerichtet werden.</translation>
    </message>
    <message id="IDS_ERR_AUTHENTICATE_FAILED">
        <source>The drive did not accept this password. Check it and try again.</source>
        <translation>Das Laufwerk hat dieses Passwort nicht angenommen. Prüfen Sie es und versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_ERR_NOT_FOUND_TOVAK">
        <source>No TOVAK drive found. Plug the drive in and try again.</source>
        <translation>Kein TOVAK-Laufwerk gefunden. Schließen Sie das Laufwerk an und versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_COMMAND_FAIL">
        <source>The drive did not carry out the request, and it did not say why.</source>
        <translation>Das Laufwerk hat die Anfrage nicht ausgeführt und keinen Grund dafür genannt.</translation>
    </message>
    <message id="IDS_COMMAND_FAIL_WITH_SENSE_INFO">
        <source>The drive did not carry out the request (sense key %1, code %2, qualifier %3).</source>
        <translation>Das Laufwerk hat die Anfrage nicht ausgeführt (Sense Key %1, Code %2, Qualifier %3).</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT">
        <source>The drive's volumes could not all be released. Close any files or windows that use the drive, then try again.</source>
        <translation>Nicht alle Volumes des Laufwerks konnten freigegeben werden. Schließen Sie alle Dateien und Fenster, die das Laufwerk verwenden, und versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_TIME_SYNC_COMPLETE">
        <source>The drive's clock now matches this computer's. The utility will now close; start it again to go on.</source>
        <translation>Die Uhr des Laufwerks stimmt jetzt mit der dieses Computers überein. Das Programm wird jetzt beendet; starten Sie es erneut, um fortzufahren.</translation>
    </message>
    <message id="IDS_ERR_TIME_STATUS_INVALID">
        <source>Clock not set</source>
        <translation>Uhr nicht gestellt</translation>
    </message>
    <message id="IDS_DAYS">
        <source>da&amp;ys</source>
        <translation>Ta&amp;ge</translation>
    </message>
    <message id="IDS_MIN">
        <source>min</source>
        <translation>Min.</translation>
    </message>
    <message id="IDS_RADIO_MINUTES">
        <source>mi&amp;n</source>
        <translation>&amp;Min.</translation>
    </message>
    <message id="IDS_COUNT_DAYS" numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n Tag</numerusform>
            <numerusform>%n Tage</numerusform>
        </translation>
    </message>
    <message id="IDS_COUNT_HOURS" numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n Stunde</numerusform>
            <numerusform>%n Stunden</numerusform>
        </translation>
    </message>
    <message id="IDS_COUNT_MIN" numerus="yes">
        <source>%n min</source>
        <translation>
            <numerusform>%n Min.</numerusform>
            <numerusform>%n Min.</numerusform>
        </translation>
    </message>
    <message id="IDS_EXPIRED">
        <source>Expired</source>
        <translation>Abgelaufen</translation>
    </message>
    <message id="IDS_SETUP_PROGRESS_TITLE">
        <source>Setting Up the Drive</source>
        <translation>Laufwerk wird eingerichtet</translation>
    </message>
    <message id="IDS_NOW_SETTING">
        <source>Setting up the drive. Please do not unplug it...</source>
        <translation>Das Laufwerk wird eingerichtet. Bitte trennen Sie es nicht vom Computer …</translation>
    </message>
    <message id="IDS_SETTING_COMPLETE">
        <source>The drive has been set up. Press OK to finish.</source>
        <translation>Das Laufwerk ist eingerichtet. Klicken Sie auf OK, um abzuschließen.</translation>
    </message>
    <message id="IDS_ERR_FORMAT">
        <source>The drive's tool area could not be formatted. The utility will now close.</source>
        <translation>Der Werkzeugbereich des Laufwerks konnte nicht formatiert werden. Das Programm wird jetzt beendet.</translation>
    </message>
    <message id="IDS_ERR_FILE_COPY">
        <source>The utility could not be copied onto the drive.

From: %1
To: %2</source>
        <translation>Das Programm konnte nicht auf das Laufwerk kopiert werden.

Von: %1
Nach: %2</translation>
    </message>
    <message id="IDS_ERR_SPINUP">
        <source>The drive did not become ready in time. Unplug it, plug it in again and start the utility again.</source>
        <translation>Das Laufwerk war nicht rechtzeitig bereit. Trennen Sie es, schließen Sie es wieder an und starten Sie das Programm erneut.</translation>
    </message>
    <message id="IDS_TOTAL_CAPACITY">
        <source>Total capacity: %1 MB</source>
        <translation>Gesamtkapazität: %1 MB</translation>
    </message>
    <message id="IDS_FREE_CAPACITY">
        <source>Free capacity: %1 MB</source>
        <translation>Freie Kapazität: %1 MB</translation>
    </message>
    <message id="IDS_CAPACITY_OVER">
        <source>The areas are larger than the drive</source>
        <translation>Die Bereiche sind größer als das Laufwerk</translation>
    </message>
    <message id="IDS_ALL_SECTORS">
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message id="IDS_FREE_AREA">
        <source>Free</source>
        <translation>Frei</translation>
    </message>
    <message id="IDS_NORMAL_AREA">
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message id="IDS_SECURE_AREA">
        <source>Secure</source>
        <translation>Sicher</translation>
    </message>
    <message id="IDS_ERR_ENCRYPTION_MANUAL_KEY_NOT_SETUP">
        <source>You chose to enter the encryption key yourself, but no key has been entered yet. Press Key… to enter it, or choose to have the key made by the drive.</source>
        <translation>Sie haben gewählt, den Verschlüsselungsschlüssel selbst einzugeben, aber es wurde noch kein Schlüssel eingegeben. Klicken Sie auf „Schlüssel …“, um ihn einzugeben, oder lassen Sie den Schlüssel vom Laufwerk erzeugen.</translation>
    </message>
    <message id="IDS_ERR_CURRENT_1ST_PASSWORD_INVALID">
        <source>The drive did not accept the current password. The password and the auto-clear and auto-log-off settings are as they were before you pressed OK. Check the current password and try again.</source>
        <translation>Das Laufwerk hat das aktuelle Passwort nicht angenommen. Das Passwort und die Einstellungen für automatisches Löschen und automatisches Abmelden sind so, wie sie vor dem Klick auf OK waren. Prüfen Sie das aktuelle Passwort und versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_ERR_CURRENT_2ND_PASSWORD_INVALID">
        <source>The drive did not accept the current second password. The passwords and the auto-clear and auto-log-off settings are as they were before you pressed OK. Check the current second password and try again.</source>
        <translation>Das Laufwerk hat das aktuelle zweite Passwort nicht angenommen. Die Passwörter und die Einstellungen für automatisches Löschen und automatisches Abmelden sind so, wie sie vor dem Klick auf OK waren. Prüfen Sie das aktuelle zweite Passwort und versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_CLEAR_ALL_CONFIRM">
        <source>Clear the drive completely?

This removes its areas, its passwords and its encryption key. Everything stored on the drive will be lost for good.</source>
        <translation>Das Laufwerk vollständig löschen?

Dabei werden seine Bereiche, seine Passwörter und sein Verschlüsselungsschlüssel entfernt. Alles, was auf dem Laufwerk gespeichert ist, geht unwiederbringlich verloren.</translation>
    </message>
    <message id="IDS_ERASE_ENCRYPTION_KEY_CONFIRM">
        <source>Erase the encryption key now?

Everything stored in the secure area will be lost for good.</source>
        <translation>Den Verschlüsselungsschlüssel jetzt löschen?

Alles, was im sicheren Bereich gespeichert ist, geht unwiederbringlich verloren.</translation>
    </message>
    <message id="IDS_ERR_TOVAK_NOT_UNLOCKING">
        <source>The drive must be unlocked first.</source>
        <translation>Das Laufwerk muss zuerst entsperrt werden.</translation>
    </message>
    <message id="IDS_DEVICE_ITEM">
        <source>Device %1</source>
        <translation>Gerät %1</translation>
    </message>
    <message id="IDS_ERR_USB_PERMISSION">
        <source>A TOVAK drive is attached, but you are not allowed to open it. The udev rule /usr/lib/udev/rules.d/70-tovak.rules gives the user of the local session access: install it with the package (&quot;sudo apt install ./tovak_*.deb&quot;), or run &quot;sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger --subsystem-match=usb&quot; if it is installed already, then unplug the drive and plug it in again.</source>
        <translation>Ein TOVAK-Laufwerk ist angeschlossen, aber Sie dürfen es nicht öffnen. Die udev-Regel /usr/lib/udev/rules.d/70-tovak.rules gibt dem Benutzer der lokalen Sitzung Zugriff: Installieren Sie sie mit dem Paket („sudo apt install ./tovak_*.deb“), oder führen Sie „sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger --subsystem-match=usb“ aus, falls sie bereits installiert ist; trennen Sie dann das Laufwerk und schließen Sie es wieder an.</translation>
    </message>
    <message id="IDS_SELECT_TITLE">
        <source>Choose a Drive</source>
        <translation>Laufwerk auswählen</translation>
    </message>
    <message id="IDS_SELECT_PROMPT">
        <source>Choose the &amp;drive to work with:</source>
        <translation>Wählen Sie das &amp;Laufwerk, mit dem Sie arbeiten möchten:</translation>
    </message>
    <message id="IDS_UPDATE_BUTTON">
        <source>&amp;Update</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_COPY">
        <source>The application could not be copied from %1 to %2, so it cannot be started from there. Copy it to this computer yourself, or free space in the folder, and start it again.</source>
        <translation>Das Programm konnte nicht von %1 nach %2 kopiert werden und kann daher nicht von dort gestartet werden. Kopieren Sie es selbst auf diesen Computer oder schaffen Sie Platz im Ordner, und starten Sie es erneut.</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_DETAIL">
        <source>%1 could not be released: %2</source>
        <translation>%1 konnte nicht freigegeben werden: %2</translation>
    </message>
    <message id="IDS_AUTHENTICATE_TITLE">
        <source>Unlock Drive</source>
        <translation>Laufwerk entsperren</translation>
    </message>
    <message id="IDS_PASSWORD_FIELD">
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message id="IDS_LABEL_DEVICE_TIME">
        <source>Drive clock:</source>
        <translation>Uhr des Laufwerks:</translation>
    </message>
    <message id="IDS_LABEL_REMAINING_TIME">
        <source>Time left before auto-clear:</source>
        <translation>Verbleibende Zeit bis zum automatischen Löschen:</translation>
    </message>
    <message id="IDS_BUTTON_UNLOCK">
        <source>&amp;Unlock</source>
        <translation>&amp;Entsperren</translation>
    </message>
    <message id="IDS_LABEL_UNLOCKED">
        <source>The drive is unlocked. Its secure area is open on this computer.</source>
        <translation>Das Laufwerk ist entsperrt. Sein sicherer Bereich ist auf diesem Computer geöffnet.</translation>
    </message>
    <message id="IDS_UNLOCKED_TITLE">
        <source>Drive Unlocked</source>
        <translation>Laufwerk entsperrt</translation>
    </message>
    <message id="IDS_UNLOCKING_TITLE">
        <source>Drive Already Unlocked</source>
        <translation>Laufwerk bereits entsperrt</translation>
    </message>
    <message id="IDS_LABEL_UNLOCKING">
        <source>This drive is already unlocked. Its secure area is open on this computer.</source>
        <translation>Dieses Laufwerk ist bereits entsperrt. Sein sicherer Bereich ist auf diesem Computer geöffnet.</translation>
    </message>
    <message id="IDS_BUTTON_SETUP">
        <source>&amp;Settings…</source>
        <translation>&amp;Einstellungen …</translation>
    </message>
    <message id="IDS_BUTTON_LOG_OFF">
        <source>&amp;Lock and Quit</source>
        <translation>&amp;Sperren und beenden</translation>
    </message>
    <message id="IDS_BUTTON_LEAVE_UNLOCKED">
        <source>Leave Unlocked and &amp;Quit</source>
        <translation>Entsperrt lassen und &amp;beenden</translation>
    </message>
    <message id="IDS_ERR_MEDIA_SCAN">
        <source>The drive's disks could not be found among the devices of this computer, so its volumes could not be checked and released.</source>
        <translation>Die Datenträger des Laufwerks wurden unter den Geräten dieses Computers nicht gefunden, daher konnten seine Volumes nicht geprüft und freigegeben werden.</translation>
    </message>
    <message id="IDS_ERR_AUTHENTICATE_2ND_FAILED">
        <source>The drive did not accept this second password, and the try has used up one of its limited trials. When none is left, the drive erases its key and the data in its secure area is lost for good. Check the password before you try again.</source>
        <translation>Das Laufwerk hat dieses zweite Passwort nicht angenommen, und die Eingabe hat einen seiner begrenzten Versuche verbraucht. Sind keine mehr übrig, löscht das Laufwerk seinen Schlüssel, und die Daten in seinem sicheren Bereich sind unwiederbringlich verloren. Prüfen Sie das Passwort, bevor Sie es erneut versuchen.</translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_LAUNCH">
        <source>The copy of the application in %1 could not be started. Start it from there yourself.</source>
        <translation>Die Kopie des Programms in %1 konnte nicht gestartet werden. Starten Sie sie selbst von dort.</translation>
    </message>
    <message id="IDS_ERR_RELAUNCH_NOT_BUNDLE">
        <source>This application was started from a removable volume (%1), but not from its own application folder, so it cannot move itself to this computer. Start it from the bin folder of the application folder on the volume, or copy that folder to this computer and start it there.</source>
        <translation>Dieses Programm wurde von einem Wechseldatenträger (%1) gestartet, aber nicht aus seinem eigenen Programmordner, daher kann es sich nicht auf diesen Computer verschieben. Starten Sie es aus dem Ordner „bin“ des Programmordners auf dem Datenträger, oder kopieren Sie diesen Ordner auf diesen Computer und starten Sie es dort.</translation>
    </message>
    <message id="IDS_ERR_TOVAK_REMOVED">
        <source>The drive was removed. Plug it in again and choose it to go on.</source>
        <translation>Das Laufwerk wurde entfernt. Schließen Sie es wieder an und wählen Sie es aus, um fortzufahren.</translation>
    </message>
    <message id="IDS_MAIN_SETTINGS_TITLE">
        <source>Drive Settings</source>
        <translation>Laufwerkseinstellungen</translation>
    </message>
    <message id="IDS_LABEL_DRIVE">
        <source>&amp;Drive:</source>
        <translation>&amp;Laufwerk:</translation>
    </message>
    <message id="IDS_LABEL_COMPUTER_TIME">
        <source>Computer clock:</source>
        <translation>Uhr des Computers:</translation>
    </message>
    <message id="IDS_LABEL_AREAS">
        <source>Areas of the dri&amp;ve:</source>
        <translation>Be&amp;reiche des Laufwerks:</translation>
    </message>
    <message id="IDS_COLUMN_DISK">
        <source>Disk</source>
        <translation>Datenträger</translation>
    </message>
    <message id="IDS_COLUMN_TYPE">
        <source>Type</source>
        <translation>Art</translation>
    </message>
    <message id="IDS_COLUMN_CAPACITY">
        <source>Capacity</source>
        <translation>Kapazität</translation>
    </message>
    <message id="IDS_BUTTON_AREA_SETTINGS">
        <source>&amp;Areas…</source>
        <translation>&amp;Bereiche …</translation>
    </message>
    <message id="IDS_BUTTON_PASSWORD_SETTINGS">
        <source>&amp;Passwords…</source>
        <translation>&amp;Passwörter …</translation>
    </message>
    <message id="IDS_LABEL_ENCRYPTION_KEY">
        <source>Encryption key:</source>
        <translation>Verschlüsselungsschlüssel:</translation>
    </message>
    <message id="IDS_RADIO_KEY_AUTO">
        <source>&amp;Made by the drive</source>
        <translation>Vom Laufwerk &amp;erzeugt</translation>
    </message>
    <message id="IDS_RADIO_KEY_MANUAL">
        <source>&amp;Typed by hand</source>
        <translation>Von &amp;Hand eingegeben</translation>
    </message>
    <message id="IDS_BUTTON_ENCRYPTION_KEY">
        <source>&amp;Key…</source>
        <translation>&amp;Schlüssel …</translation>
    </message>
    <message id="IDS_CHECK_AUTO_CLEAR">
        <source>Erase the key when a period has passed (auto-&amp;clear)</source>
        <translation>Schlüssel nach Ablauf einer Frist löschen (automatisches Lös&amp;chen)</translation>
    </message>
    <message id="IDS_BUTTON_ERASE_KEY">
        <source>&amp;Erase Key Now…</source>
        <translation>Schlüssel &amp;jetzt löschen …</translation>
    </message>
    <message id="IDS_LABEL_AUTO_CLEAR_PERIOD">
        <source>Erase a&amp;fter:</source>
        <translation>Löschen &amp;nach:</translation>
    </message>
    <message id="IDS_CHECK_AUTO_LOG_OFF">
        <source>Lock the secure area when idle (auto-&amp;log-off)</source>
        <translation>Sicheren Bereich bei Untätigkeit sperren (automatisches &amp;Abmelden)</translation>
    </message>
    <message id="IDS_LABEL_AUTO_LOG_OFF_PERIOD">
        <source>&amp;Idle for:</source>
        <translation>Sperren nach &amp;Untätigkeit von:</translation>
    </message>
    <message id="IDS_A11Y_ERASE_PERIOD_UNIT">
        <source>Unit of the period after which the key is erased</source>
        <translation>Einheit der Frist, nach der der Schlüssel gelöscht wird</translation>
    </message>
    <message id="IDS_A11Y_IDLE_PERIOD_UNIT">
        <source>In minutes</source>
        <translation>In Minuten</translation>
    </message>
    <message id="IDS_CHECK_SHOW_REMAINING_TIME">
        <source>&amp;Show the time left before the key is erased</source>
        <translation>Verbleibende &amp;Zeit bis zum Löschen des Schlüssels anzeigen</translation>
    </message>
    <message id="IDS_BUTTON_SET_TIME">
        <source>Set Drive Cl&amp;ock</source>
        <translation>Laufwerksuhr s&amp;tellen</translation>
    </message>
    <message id="IDS_BUTTON_CLEAR_ALL">
        <source>Clea&amp;r All…</source>
        <translation>Alles l&amp;öschen …</translation>
    </message>
    <message id="IDS_AREA_SETTINGS_TITLE">
        <source>Areas</source>
        <translation>Bereiche</translation>
    </message>
    <message id="IDS_LABEL_DISK1_CAPACITY">
        <source>Disk &amp;1 (MB):</source>
        <translation>Datenträger &amp;1 (MB):</translation>
    </message>
    <message id="IDS_LABEL_DISK2_CAPACITY">
        <source>Disk &amp;2 (MB):</source>
        <translation>Datenträger &amp;2 (MB):</translation>
    </message>
    <message id="IDS_LABEL_DISK3_CAPACITY">
        <source>Disk &amp;3 (MB):</source>
        <translation>Datenträger &amp;3 (MB):</translation>
    </message>
    <message id="IDS_CHECK_DISK1_SECURE">
        <source>Disk 1 is the &amp;secure area</source>
        <translation>Datenträger 1 ist der &amp;sichere Bereich</translation>
    </message>
    <message id="IDS_CHECK_DISK2_SECURE">
        <source>Disk 2 is the s&amp;ecure area</source>
        <translation>Datenträger 2 ist der s&amp;ichere Bereich</translation>
    </message>
    <message id="IDS_CHECK_DISK3_SECURE">
        <source>Disk 3 is the se&amp;cure area</source>
        <translation>Datenträger 3 ist der si&amp;chere Bereich</translation>
    </message>
    <message id="IDS_ENCRYPTION_KEY_TITLE">
        <source>Encryption Key</source>
        <translation>Verschlüsselungsschlüssel</translation>
    </message>
    <message id="IDS_LABEL_ENCRYPTION_KEY_TEXT">
        <source>&amp;Key, 2 to 128 hexadecimal digits (an even number):</source>
        <translation>&amp;Schlüssel, 2 bis 128 Hexadezimalziffern (eine gerade Anzahl):</translation>
    </message>
    <message id="IDS_KEY_NOT_HEXADECIMAL">
        <source>The key may hold only the hexadecimal digits 0 to 9 and A to F.</source>
        <translation>Der Schlüssel darf nur die Hexadezimalziffern 0 bis 9 und A bis F enthalten.</translation>
    </message>
    <message id="IDS_KEY_TOO_LONG">
        <source>The key has more than 128 digits.</source>
        <translation>Der Schlüssel hat mehr als 128 Ziffern.</translation>
    </message>
    <message id="IDS_KEY_ODD_LENGTH">
        <source>The key needs an even number of digits, two for each byte.</source>
        <translation>Der Schlüssel braucht eine gerade Anzahl Ziffern, zwei für jedes Byte.</translation>
    </message>
    <message id="IDS_KEY_ALL_ZEROS">
        <source>A key of zeros only is no key: the drive refuses it.</source>
        <translation>Ein Schlüssel nur aus Nullen ist kein Schlüssel: Das Laufwerk lehnt ihn ab.</translation>
    </message>
    <message id="IDS_PASSWORD_SETTINGS_TITLE">
        <source>Passwords</source>
        <translation>Passwörter</translation>
    </message>
    <message id="IDS_PASSWORD_CHANGE_TITLE">
        <source>Change Passwords</source>
        <translation>Passwörter ändern</translation>
    </message>
    <message id="IDS_RADIO_1ST_PASSWORD_ONLY">
        <source>&amp;One password</source>
        <translation>&amp;Ein Passwort</translation>
    </message>
    <message id="IDS_RADIO_1ST_AND_2ND_PASSWORD">
        <source>&amp;Two passwords</source>
        <translation>&amp;Zwei Passwörter</translation>
    </message>
    <message id="IDS_LABEL_CURRENT_1ST_PASSWORD">
        <source>C&amp;urrent first password:</source>
        <translation>&amp;Aktuelles erstes Passwort:</translation>
    </message>
    <message id="IDS_LABEL_CURRENT_2ND_PASSWORD">
        <source>Cu&amp;rrent second password:</source>
        <translation>A&amp;ktuelles zweites Passwort:</translation>
    </message>
    <message id="IDS_LABEL_NEW_1ST_PASSWORD">
        <source>&amp;First password:</source>
        <translation>Erstes &amp;Passwort:</translation>
    </message>
    <message id="IDS_LABEL_AGAIN_1ST_PASSWORD">
        <source>First password &amp;again:</source>
        <translation>Erstes Passwort &amp;wiederholen:</translation>
    </message>
    <message id="IDS_LABEL_NEW_2ND_PASSWORD">
        <source>&amp;Second password:</source>
        <translation>Zweites Pa&amp;sswort:</translation>
    </message>
    <message id="IDS_LABEL_AGAIN_2ND_PASSWORD">
        <source>Second password a&amp;gain:</source>
        <translation>Zweites Passwort wie&amp;derholen:</translation>
    </message>
    <message id="IDS_LABEL_NUMBER_OF_TRIALS">
        <source>Tries allo&amp;wed for the second password (1 to 99):</source>
        <translation>Zulässige &amp;Versuche für das zweite Passwort (1 bis 99):</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_MOUNTS_UNREADABLE">
        <source>the computer's list of mounted volumes could not be read, so it is not known whether the drive is still in use</source>
        <translation>die Liste der eingehängten Volumes dieses Computers konnte nicht gelesen werden, daher ist nicht bekannt, ob das Laufwerk noch verwendet wird</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_HOLDERS_UNREADABLE">
        <source>the computer could not tell which encrypted containers or logical volumes use it</source>
        <translation>der Computer konnte nicht feststellen, welche verschlüsselten Container oder logischen Volumes darauf liegen</translation>
    </message>
    <message id="IDS_ERR_TOOL_VOLUME_TOO_SMALL">
        <source>The utility (%1 MB) does not fit on the tool volume at %2, which has %3 MB free, so it has not been copied there.</source>
        <translation>Das Programm (%1 MB) passt nicht auf das Werkzeug-Volume unter %2, auf dem %3 MB frei sind, und wurde daher nicht dorthin kopiert.</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_USED_BY">
        <source>Programs of yours that use it: %1</source>
        <translation>Ihre Programme, die es verwenden: %1</translation>
    </message>
    <message id="IDS_ERR_FORMAT_NOT_RELEASED">
        <source>%1 on it could not be released (%2), so nothing was erased</source>
        <translation>%1 darauf konnte nicht freigegeben werden (%2), daher wurde nichts gelöscht</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_STILL_MOUNTED">
        <source>it is still mounted at %1</source>
        <translation>es ist noch unter %1 eingehängt</translation>
    </message>
    <message id="IDS_ERR_UNMOUNT_NO_LVM_SUPPORT">
        <source>it is a logical volume, which the computer's disk service can only close with its LVM support: install the package udisks2-lvm2, then try again</source>
        <translation>es ist ein logisches Volume, das der Datenträgerdienst des Computers nur mit seiner LVM-Unterstützung schließen kann: Installieren Sie das Paket udisks2-lvm2 und versuchen Sie es dann erneut</translation>
    </message>
    <message id="IDS_ERR_CURRENT_1ST_PASSWORD_INVALID_2ND_SET">
        <source>The drive did not accept the current first password. The first password and the auto-clear and auto-log-off settings have not been changed. Check the current first password and try again.</source>
        <translation>Das Laufwerk hat das aktuelle erste Passwort nicht angenommen. Das erste Passwort und die Einstellungen für automatisches Löschen und automatisches Abmelden wurden nicht geändert. Prüfen Sie das aktuelle erste Passwort und versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_ERR_LOGOFF_STILL_UNLOCKED">
        <source>The drive has not been locked: it is still unlocked, and its secure area is still open on this computer.</source>
        <translation>Das Laufwerk wurde nicht gesperrt: Es ist noch entsperrt, und sein sicherer Bereich ist auf diesem Computer noch geöffnet.</translation>
    </message>
    <message id="IDS_ERR_MEDIA_SCAN_NOT_CLEARED">
        <source>The drive's disks could not be found among the devices of this computer, so its volumes could not be checked and released. Nothing has been sent to the drive; it has not been cleared.</source>
        <translation>Die Datenträger des Laufwerks wurden unter den Geräten dieses Computers nicht gefunden, daher konnten seine Volumes nicht geprüft und freigegeben werden. An das Laufwerk wurde nichts gesendet; es wurde nicht gelöscht.</translation>
    </message>
    <message id="IDS_ERR_FORMAT_DETAIL">
        <source>%1 could not be formatted: %2

The drive's new settings are in force; only the tool volume with the utility is missing.</source>
        <translation>%1 konnte nicht formatiert werden: %2

Die neuen Einstellungen des Laufwerks gelten; nur das Werkzeug-Volume mit dem Programm fehlt.</translation>
    </message>
    <message id="IDS_ERR_PASSWORD_UNUSABLE">
        <source>A password contains a character that cannot be used on the drive. Nothing more has been written to the drive; choose the passwords again.</source>
        <translation>Ein Passwort enthält ein Zeichen, das auf dem Laufwerk nicht verwendet werden kann. Es wurde nichts weiter auf das Laufwerk geschrieben; wählen Sie die Passwörter neu.</translation>
    </message>
    <message id="IDS_ERR_DRIVE_TIMEOUT">
        <source>The drive did not answer in time. What was asked of it may have taken effect or not: check the drive's state (unplug it, plug it in again and open the utility) before you go on.</source>
        <translation>Das Laufwerk hat nicht rechtzeitig geantwortet. Die Anfrage kann ausgeführt worden sein oder nicht: Prüfen Sie den Zustand des Laufwerks (trennen Sie es, schließen Sie es wieder an und öffnen Sie das Programm), bevor Sie fortfahren.</translation>
    </message>
    <message id="IDS_ERR_DRIVE_IO">
        <source>The connection to the drive failed during the request. What was asked of it may have taken effect or not: check the drive's state (unplug it, plug it in again and open the utility) before you go on.</source>
        <translation>Die Verbindung zum Laufwerk ist während der Anfrage abgebrochen. Die Anfrage kann ausgeführt worden sein oder nicht: Prüfen Sie den Zustand des Laufwerks (trennen Sie es, schließen Sie es wieder an und öffnen Sie das Programm), bevor Sie fortfahren.</translation>
    </message>
    <message id="IDS_LABEL_CHANGE_NEW_1ST_PASSWORD">
        <source>&amp;New first password:</source>
        <translation>&amp;Neues erstes Passwort:</translation>
    </message>
    <message id="IDS_LABEL_CHANGE_AGAIN_1ST_PASSWORD">
        <source>New first password &amp;again:</source>
        <translation>Neues erstes Passwort &amp;wiederholen:</translation>
    </message>
    <message id="IDS_LABEL_CHANGE_NEW_2ND_PASSWORD">
        <source>N&amp;ew second password:</source>
        <translation>Neues zweites &amp;Passwort:</translation>
    </message>
    <message id="IDS_LABEL_CHANGE_AGAIN_2ND_PASSWORD">
        <source>New second password a&amp;gain:</source>
        <translation>Neues zweites Passwort wie&amp;derholen:</translation>
    </message>
    <message id="IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING">
        <source>The drive's new settings were written before it was asked to reconnect, and they are in force: unlock it with its new passwords. Only its tool volume, which holds a copy of this program, could not be made.</source>
        <translation>Die neuen Einstellungen des Laufwerks wurden geschrieben, bevor es zum erneuten Verbinden aufgefordert wurde, und sie gelten: Entsperren Sie es mit seinen neuen Passwörtern. Nur sein Werkzeug-Volume mit einer Kopie dieses Programms konnte nicht angelegt werden.</translation>
    </message>
    <message id="IDS_ERR_MEDIA_SCAN_NOT_SET_UP">
        <source>The drive's disks could not be found among the devices of this computer, so its volumes could not be checked and released. Nothing has been sent to the drive; it has not been set up.</source>
        <translation>Die Datenträger des Laufwerks wurden unter den Geräten dieses Computers nicht gefunden, daher konnten seine Volumes nicht geprüft und freigegeben werden. An das Laufwerk wurde nichts gesendet; es wurde nicht eingerichtet.</translation>
    </message>
    <message id="IDS_ERR_TOOL_VOLUME_NOT_MOUNTED">
        <source>The drive's tool volume was made, but this computer did not mount it, so the utility could not be copied onto it.</source>
        <translation>Das Werkzeug-Volume des Laufwerks wurde angelegt, aber dieser Computer hat es nicht eingehängt, daher konnte das Programm nicht darauf kopiert werden.</translation>
    </message>
    <message id="IDS_CTL_CLOCK_SET">
        <source>clock set</source>
        <translation>Uhr gestellt</translation>
    </message>
    <message id="IDS_CTL_CLOCK_NOT_SET">
        <source>clock not set</source>
        <translation>Uhr nicht gestellt</translation>
    </message>
    <message id="IDS_CTL_OFF">
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message id="IDS_CTL_YES">
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message id="IDS_CTL_NO">
        <source>no</source>
        <translation>nein</translation>
    </message>
    <message id="IDS_CTL_STATE_NO_SECURE_AREA">
        <source>no secure area</source>
        <translation>kein sicherer Bereich</translation>
    </message>
    <message id="IDS_CTL_STATE_LOCKED_FIRST">
        <source>locked, waiting for the first of two passwords</source>
        <translation>gesperrt, wartet auf das erste von zwei Passwörtern</translation>
    </message>
    <message id="IDS_CTL_STATE_LOCKED_SECOND">
        <source>locked, waiting for the second password</source>
        <translation>gesperrt, wartet auf das zweite Passwort</translation>
    </message>
    <message id="IDS_CTL_STATE_LOCKED">
        <source>locked</source>
        <translation>gesperrt</translation>
    </message>
    <message id="IDS_CTL_STATE_UNLOCKED">
        <source>unlocked</source>
        <translation>entsperrt</translation>
    </message>
    <message id="IDS_CTL_STATE_FULL_LOCK">
        <source>fully locked</source>
        <translation>vollständig gesperrt</translation>
    </message>
    <message id="IDS_CTL_STATE_OTHER">
        <source>in state %1, which calls for nothing</source>
        <translation>im Zustand %1, der nichts verlangt</translation>
    </message>
    <message id="IDS_CTL_LABEL_STATE">
        <source>Security state</source>
        <translation>Sicherheitszustand</translation>
    </message>
    <message id="IDS_CTL_LABEL_AREA">
        <source>Area %1</source>
        <translation>Bereich %1</translation>
    </message>
    <message id="IDS_CTL_LABEL_SHOW_REMAINING_TIME">
        <source>Time left shown</source>
        <translation>Verbleibende Zeit angezeigt</translation>
    </message>
    <message id="IDS_CTL_PASSWORD_UNACCEPTABLE">
        <source>The password was not sent: a password of the drive has 1 to 32 characters, each of them one the drive can take.</source>
        <translation>Das Passwort wurde nicht gesendet: Ein Passwort des Laufwerks hat 1 bis 32 Zeichen, und jedes davon muss das Laufwerk annehmen können.</translation>
    </message>
    <message id="IDS_CTL_FULL_LOCK_CLOCK">
        <source>The drive is fully locked because its clock is not set. Set it with &quot;tovakctl set-clock&quot;, then unlock the drive.</source>
        <translation>Das Laufwerk ist vollständig gesperrt, weil seine Uhr nicht gestellt ist. Stellen Sie sie mit „tovakctl set-clock“ und entsperren Sie das Laufwerk dann.</translation>
    </message>
    <message id="IDS_CTL_NO_DRIVE_SERIAL">
        <source>No TOVAK drive with the serial number %1 is plugged in (&quot;tovakctl list&quot; shows the drives).</source>
        <translation>Kein TOVAK-Laufwerk mit der Seriennummer %1 ist angeschlossen („tovakctl list“ zeigt die Laufwerke).</translation>
    </message>
    <message id="IDS_CTL_SEVERAL_DRIVES">
        <source>Several TOVAK drives are plugged in: choose one with --drive SERIAL (&quot;tovakctl list&quot; shows them).</source>
        <translation>Mehrere TOVAK-Laufwerke sind angeschlossen: Wählen Sie eines mit --drive SERIENNUMMER („tovakctl list“ zeigt sie).</translation>
    </message>
    <message id="IDS_CTL_NOTHING_TO_UNLOCK">
        <source>The drive has no secure area to unlock.</source>
        <translation>Das Laufwerk hat keinen sicheren Bereich, der zu entsperren wäre.</translation>
    </message>
    <message id="IDS_CTL_NO_PASSWORD">
        <source>No password was read: the input ended first. Nothing was sent to the drive.</source>
        <translation>Es wurde kein Passwort gelesen: Die Eingabe endete vorher. An das Laufwerk wurde nichts gesendet.</translation>
    </message>
    <message id="IDS_CTL_SECURE_DISK_MISSING">
        <source>The drive is unlocked, but this computer shows no disk of its secure area.</source>
        <translation>Das Laufwerk ist entsperrt, aber dieser Computer zeigt keinen Datenträger seines sicheren Bereichs.</translation>
    </message>
    <message id="IDS_CTL_CANCELLED">
        <source>Nothing was done.</source>
        <translation>Es wurde nichts getan.</translation>
    </message>
    <message id="IDS_CTL_NEEDS_YES">
        <source>This command erases what the drive holds, and there is no terminal to ask on: give --yes to go on. Nothing was sent to the drive.</source>
        <translation>Dieser Befehl löscht, was das Laufwerk enthält, und es gibt kein Terminal für die Rückfrage: Geben Sie --yes an, um fortzufahren. An das Laufwerk wurde nichts gesendet.</translation>
    </message>
    <message id="IDS_CTL_CONFIRM_CHOICES">
        <source>[y/N]</source>
        <translation>[j/N]</translation>
    </message>
    <message id="IDS_CTL_CONFIRM_YES">
        <source>y</source>
        <translation>j</translation>
    </message>
    <message id="IDS_CHANGE_PASSWORD_IN_FORCE">
        <source>The drive has already taken the new password: unlock it with the new password from now on. Pressing OK again sends the new password as the current one.</source>
        <translation>Das Laufwerk hat das neue Passwort bereits übernommen: Entsperren Sie es ab jetzt mit dem neuen Passwort. Ein erneuter Klick auf OK sendet das neue Passwort als das aktuelle.</translation>
    </message>
    <message id="IDS_CHANGE_2ND_PASSWORD_IN_FORCE">
        <source>The drive has already taken the new second password and its number of trials, but it still has its old first password: unlock it with the old first password and the new second password. Pressing OK again sends the new second password as the current one.</source>
        <translation>Das Laufwerk hat das neue zweite Passwort und seine Anzahl an Versuchen bereits übernommen, hat aber noch sein altes erstes Passwort: Entsperren Sie es mit dem alten ersten und dem neuen zweiten Passwort. Ein erneuter Klick auf OK sendet das neue zweite Passwort als das aktuelle.</translation>
    </message>
    <message id="IDS_CHANGE_BOTH_PASSWORDS_IN_FORCE">
        <source>The drive has already taken both new passwords: unlock it with the new first and the new second password from now on. Pressing OK again sends them as the current ones.</source>
        <translation>Das Laufwerk hat beide neuen Passwörter bereits übernommen: Entsperren Sie es ab jetzt mit dem neuen ersten und dem neuen zweiten Passwort. Ein erneuter Klick auf OK sendet sie als die aktuellen.</translation>
    </message>
    <message id="IDS_CTL_TRIALS_NEEDED">
        <source>The drive has two passwords: give the number of trials of the second one with --trials N (1 to 99). Nothing was sent to the drive.</source>
        <translation>Das Laufwerk hat zwei Passwörter: Geben Sie die Anzahl der Versuche für das zweite mit --trials N an (1 bis 99). An das Laufwerk wurde nichts gesendet.</translation>
    </message>
    <message id="IDS_CTL_NOT_BLANK">
        <source>The drive is set up already: setup takes a blank drive only (clear it first to set it up afresh). Nothing was sent to the drive.</source>
        <translation>Das Laufwerk ist bereits eingerichtet: setup nimmt nur ein leeres Laufwerk (setzen Sie es zuerst mit clear zurück, um es neu einzurichten). An das Laufwerk wurde nichts gesendet.</translation>
    </message>
    <message id="IDS_CTL_PLAN_TOO_LARGE">
        <source>The plan&apos;s areas do not fit the drive: together they may take at most %1 MB. Nothing was sent to the drive.</source>
        <translation>Die Bereiche des Plans passen nicht auf das Laufwerk: Zusammen dürfen sie höchstens %1 MB belegen. An das Laufwerk wurde nichts gesendet.</translation>
    </message>
    <message id="IDS_CTL_SETUP_NOT_INTERRUPTIBLE">
        <source>The drive is being set up: it cannot be stopped now, or it would be left half set up.</source>
        <translation>Das Laufwerk wird eingerichtet: Das kann jetzt nicht abgebrochen werden, sonst bliebe es halb eingerichtet.</translation>
    </message>
    <message id="IDS_CTL_PASSWORDS_DIFFER">
        <source>The new password was typed differently the second time. Nothing was sent to the drive.</source>
        <translation>Das neue Passwort wurde beim zweiten Mal anders eingegeben. An das Laufwerk wurde nichts gesendet.</translation>
    </message>
    <message id="IDS_CLI_DESCRIPTION">
        <source>Unlock, lock and set up hardware-encrypting USB drives with time limits.</source>
        <translation>Hardwareverschlüsselnde USB-Laufwerke mit Fristen entsperren, sperren und einrichten.</translation>
    </message>
    <message id="IDS_CLI_SIMULATE">
        <source>Work with the simulated drives kept in DIR (default: $XDG_STATE_HOME/tovak/simulated-drives) instead of drives on USB.</source>
        <translation>Mit den simulierten Laufwerken im Ordner DIR arbeiten (ohne DIR: $XDG_STATE_HOME/tovak/simulated-drives) statt mit Laufwerken am USB.</translation>
    </message>
    <message id="IDS_CLI_DIR">
        <source>The folder of the simulated drives, with --simulate.</source>
        <translation>Der Ordner der simulierten Laufwerke, mit --simulate.</translation>
    </message>
    <message id="IDS_CLI_QT_OPTIONS">
        <source>Qt's standard options are accepted as well: %1.</source>
        <translation>Die Standardoptionen von Qt werden ebenfalls angenommen: %1.</translation>
    </message>
    <message id="IDS_CLI_UNKNOWN_OPTION">
        <source>unknown option %1 (see tovak --help)</source>
        <translation>unbekannte Option %1 (siehe tovak --help)</translation>
    </message>
    <message id="IDS_CLI_UNEXPECTED_ARGUMENT">
        <source>unexpected argument %1 (see tovak --help)</source>
        <translation>unerwartetes Argument %1 (siehe tovak --help)</translation>
    </message>
    <message id="IDS_CLI_FOLDER_NAME_EMPTY">
        <source>--simulate: the folder name is empty</source>
        <translation>--simulate: Der Ordnername ist leer</translation>
    </message>
    <message id="IDS_CLI_FOLDER_NOT_WRITABLE">
        <source>--simulate: the folder %1 cannot be written</source>
        <translation>--simulate: In den Ordner %1 kann nicht geschrieben werden</translation>
    </message>
    <message id="IDS_ERR_SETUP_PARTLY_DONE">
        <source>The drive took part of the new setup before this failure and is now partly set up. Pressing OK again sends the whole setup again from the start. If the drive has been unplugged since, start the utility again with the drive plugged in: Clear All makes it blank again, and it can then be set up.</source>
        <translation>Das Laufwerk hat vor diesem Fehler einen Teil der neuen Einrichtung übernommen und ist jetzt teilweise eingerichtet. Ein erneuter Klick auf OK sendet die ganze Einrichtung noch einmal von vorn. Wurde das Laufwerk inzwischen abgezogen, starten Sie das Programm mit angeschlossenem Laufwerk erneut: „Alles löschen“ macht es wieder leer, danach kann es eingerichtet werden.</translation>
    </message>
    <message id="IDS_CLEAR_ALL_PARTLY_SET_UP_CONFIRM">
        <source>The drive is partly set up: an earlier setup stopped after the drive took its encryption key, and the drive refuses to clear its areas while it holds the key. Erase the key as well, and clear the drive?

Everything stored in its secure area will be lost for good.</source>
        <translation>Das Laufwerk ist teilweise eingerichtet: Eine frühere Einrichtung wurde abgebrochen, nachdem das Laufwerk seinen Verschlüsselungsschlüssel übernommen hatte, und solange es den Schlüssel hält, lässt es seine Bereiche nicht löschen. Auch den Schlüssel löschen und das Laufwerk leeren?

Alles, was im sicheren Bereich gespeichert ist, geht unwiederbringlich verloren.</translation>
    </message>
    <message id="IDS_CTL_MOUNT_FAILED">
        <source>The drive is unlocked, but its secure volume %1 could not be mounted: %2</source>
        <translation>Das Laufwerk ist entsperrt, aber sein sicheres Volume %1 konnte nicht eingehängt werden: %2</translation>
    </message>
</context>
</TS>
