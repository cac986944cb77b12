<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<!-- The screens' texts: the English text is the key; the English table only holds
     the wording shown where it differs from its key. -->
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Please connect your Android device to PC using a USB cable. During the process, do not start any other Android phone management software.</source>
        <translation>Please connect your Android device to the computer with a USB cable. While Phone Salvage works, do not start any other Android phone management software.</translation>
    </message>
    <message>
        <source>Device is connected but unrecognized</source>
        <translation>Device is connected but not recognized</translation>
    </message>
    <message>
        <source>If your phone can not be recognized, please try the following steps.</source>
        <translation>If your phone cannot be recognized, please try the following steps.</translation>
    </message>
    <message>
        <source>1. Please check your USB connection first, and keep the dvice turned on.</source>
        <translation>1. Please check your USB connection first, and keep the device turned on.</translation>
    </message>
    <message>
        <source>2. Try to plug out and replug in your device or simple change a USB interface.</source>
        <translation>2. Unplug your device and plug it in again, or simply use another USB port.</translation>
    </message>
    <message>
        <source>3. Find the connection message from the notification bar, and change the charging mode option to MTP.</source>
        <translation>3. Find the connection message in the notification bar, and change the USB mode from charging to MTP.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please try one of options beblow:</source>
        <translation>Please try one of the options below:</translation>
    </message>
    <message>
        <source>2. Re-Connect your device</source>
        <translation>2. Reconnect your device</translation>
    </message>
    <message>
        <source>Select the type of files you want to recover:</source>
        <translation>Select the types of data you want to recover:</translation>
    </message>
    <message>
        <source>Messaging</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>Please follow the steps to enable USB debugging to continue</source>
        <translation>Please follow these steps to enable USB debugging and continue</translation>
    </message>
    <message>
        <source>1. Enter "Settings"</source>
        <translation>1. Open "Settings"</translation>
    </message>
    <message>
        <source>1. Enter "Settings" &gt; "About Phone"</source>
        <translation>1. Open "Settings" &gt; "About Phone"</translation>
    </message>
    <message>
        <source>2. Tab "Build Number" rapid succession &gt; 7 time in rapid succession &gt; "Back"</source>
        <translation>2. Tap "Build Number" 7 times in rapid succession &gt; "Back"</translation>
    </message>
    <message>
        <source>2. Click the "Software info" option</source>
        <translation>2. Tap "Software information"</translation>
    </message>
    <message>
        <source>3. Tab "Builder number" 7 time in rapid succession &gt; "Back"</source>
        <translation>3. Tap "Build number" 7 times in rapid succession &gt; "Back"</translation>
    </message>
    <message>
        <source>Please try the ways bellow to connect your device again.</source>
        <translation>Please try the steps below to connect your device again.</translation>
    </message>
    <message>
        <source>If the OS version is 4.2.2 above, please authorize your PC via your device as below.</source>
        <translation>If the OS version is 4.2.2 or above, please authorize your computer on your device as shown below.</translation>
    </message>
    <message>
        <source>OS version is 4.2.2 above</source>
        <translation>OS version is 4.2.2 or above</translation>
    </message>
    <message>
        <source>Checking device information completed.</source>
        <translation>Device information checked.</translation>
    </message>
    <message>
        <source>Further analyzing device completed.</source>
        <translation>Further analysis of the device completed.</translation>
    </message>
    <message>
        <source>Root failed. Click the Advanced Root button to root phone successfully for scanning deleted data completedly.</source>
        <translation>Root failed. Click "Advanced Root" to root the phone, so that deleted data can be scanned completely.</translation>
    </message>
    <message>
        <source>Scanning device, please wait</source>
        <translation>Scanning the device, please wait</translation>
    </message>
    <message>
        <source>Are you sure you want to go back the home? If you do go back, the scanning results will not be saved.</source>
        <translation>Are you sure you want to go back to the start? If you do, the scanning results will not be saved.</translation>
    </message>
    <message>
        <source>The device has been disconnected. Please re-connected device and scan it again. Would you like to restart the scan?</source>
        <translation>The device has been disconnected. Please reconnect it and scan it again. Would you like to restart the scan?</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>Phone Salvage is protected by copyright law. It may be copied and passed on only as its licence allows.</source>
        <translation>Phone Salvage is protected by copyright law. It may be copied and passed on only as its license allows.</translation>
    </message>
    <message>
        <source>Show Only Existed</source>
        <translation>Show Only Existing</translation>
    </message>
</context>
</TS>
