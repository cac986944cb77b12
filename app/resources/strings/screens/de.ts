<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<!-- The screens' texts: the English text is the key; the English table only holds
     the wording shown where it differs from its key. -->
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Connect Your Device to PC</source>
        <translation>Verbinden Sie Ihr Gerät mit dem Computer</translation>
    </message>
    <message>
        <source>Please connect your Android device to PC using a USB cable. During the process, do not start any other Android phone management software.</source>
        <translation>Bitte verbinden Sie Ihr Android-Gerät über ein USB-Kabel mit dem Computer. Starten Sie währenddessen keine andere Software zur Verwaltung von Android-Telefonen.</translation>
    </message>
    <message>
        <source>Device is connected but unrecognized</source>
        <translation>Gerät ist verbunden, wird aber nicht erkannt</translation>
    </message>
    <message>
        <source>If your phone can not be recognized, please try the following steps.</source>
        <translation>Wenn Ihr Telefon nicht erkannt wird, versuchen Sie bitte die folgenden Schritte.</translation>
    </message>
    <message>
        <source>1. Please check your USB connection first, and keep the dvice turned on.</source>
        <translation>1. Prüfen Sie zuerst die USB-Verbindung und lassen Sie das Gerät eingeschaltet.</translation>
    </message>
    <message>
        <source>2. Try to plug out and replug in your device or simple change a USB interface.</source>
        <translation>2. Ziehen Sie das Kabel ab und stecken Sie es wieder ein, oder verwenden Sie einfach einen anderen USB-Anschluss.</translation>
    </message>
    <message>
        <source>3. Find the connection message from the notification bar, and change the charging mode option to MTP.</source>
        <translation>3. Öffnen Sie die Verbindungsmeldung in der Benachrichtigungsleiste und stellen Sie den USB-Modus von „Laden“ auf MTP um.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Failed to detect your device</source>
        <translation>Ihr Gerät konnte nicht erkannt werden</translation>
    </message>
    <message>
        <source>Please try one of options beblow:</source>
        <translation>Bitte versuchen Sie eine der folgenden Möglichkeiten:</translation>
    </message>
    <message>
        <source>1. Click</source>
        <translation>1. Klicken Sie auf</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>2. Re-Connect your device</source>
        <translation>2. Verbinden Sie Ihr Gerät erneut</translation>
    </message>
    <message>
        <source>3. Please try another USB cable</source>
        <translation>3. Verwenden Sie ein anderes USB-Kabel</translation>
    </message>
    <message>
        <source>4. Restart your device</source>
        <translation>4. Starten Sie Ihr Gerät neu</translation>
    </message>
    <message>
        <source>Select the type of files you want to recover:</source>
        <translation>Wählen Sie die Datenarten, die Sie wiederherstellen möchten:</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>Anrufliste</translation>
    </message>
    <message>
        <source>Messaging</source>
        <translation>Nachrichten</translation>
    </message>
    <message>
        <source>WhatsApp messages &amp; attachments</source>
        <translation>WhatsApp-Nachrichten und -Anhänge</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Videos</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>Documents</source>
        <translation>Dokumente</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Please follow the steps to enable USB debugging to continue</source>
        <translation>Bitte aktivieren Sie mit diesen Schritten das USB-Debugging, um fortzufahren</translation>
    </message>
    <message>
        <source>For Android 2.3 or earlier</source>
        <translation>Android 2.3 oder älter</translation>
    </message>
    <message>
        <source>For Android 3.0 to 4.1</source>
        <translation>Android 3.0 bis 4.1</translation>
    </message>
    <message>
        <source>For Android 4.2 to 5.2</source>
        <translation>Android 4.2 bis 5.2</translation>
    </message>
    <message>
        <source>For Android 6.0 or newer</source>
        <translation>Android 6.0 oder neuer</translation>
    </message>
    <message>
        <source>1. Enter "Settings"</source>
        <translation>1. Öffnen Sie „Einstellungen“</translation>
    </message>
    <message>
        <source>2. Applications</source>
        <translation>2. „Anwendungen“</translation>
    </message>
    <message>
        <source>3. "Developer"</source>
        <translation>3. „Entwicklung“</translation>
    </message>
    <message>
        <source>4. "USB debugging"</source>
        <translation>4. „USB-Debugging“ einschalten</translation>
    </message>
    <message>
        <source>1. Enter "Settings" &gt; "About Phone"</source>
        <translation>1. Öffnen Sie „Einstellungen“ &gt; „Über das Telefon“</translation>
    </message>
    <message>
        <source>2. Tab "Build Number" rapid succession &gt; 7 time in rapid succession &gt; "Back"</source>
        <translation>2. Tippen Sie 7-mal schnell hintereinander auf „Build-Nummer“ &gt; „Zurück“</translation>
    </message>
    <message>
        <source>2. Click the "Software info" option</source>
        <translation>2. Tippen Sie auf „Softwareinformationen“</translation>
    </message>
    <message>
        <source>3. Tab "Builder number" 7 time in rapid succession &gt; "Back"</source>
        <translation>3. Tippen Sie 7-mal schnell hintereinander auf „Build-Nummer“ &gt; „Zurück“</translation>
    </message>
    <message>
        <source>4. "Developer options"</source>
        <translation>4. „Entwickleroptionen“</translation>
    </message>
    <message>
        <source>5. Turn on "Developer options" &gt; "USB debugging"</source>
        <translation>5. „Entwickleroptionen“ einschalten &gt; „USB-Debugging“</translation>
    </message>
    <message>
        <source>Please try the ways bellow to connect your device again.</source>
        <translation>Bitte verbinden Sie Ihr Gerät mit den folgenden Schritten erneut.</translation>
    </message>
    <message>
        <source>If the OS version is 4.2.2 above, please authorize your PC via your device as below.</source>
        <translation>Wenn die OS-Version 4.2.2 oder höher ist, erlauben Sie diesem Computer den Zugriff auf Ihrem Gerät wie unten gezeigt.</translation>
    </message>
    <message>
        <source>OS version is 4.2.2 above</source>
        <translation>OS-Version 4.2.2 oder höher ist</translation>
    </message>
    <message>
        <source>Show Again</source>
        <translation>Erneut anzeigen</translation>
    </message>
    <message>
        <source>Checking device information completed.</source>
        <translation>Geräteinformationen geprüft.</translation>
    </message>
    <message>
        <source>Further analyzing device completed.</source>
        <translation>Weitere Analyse des Geräts abgeschlossen.</translation>
    </message>
    <message>
        <source>Root failed. Click the Advanced Root button to root phone successfully for scanning deleted data completedly.</source>
        <translation>Root fehlgeschlagen. Klicken Sie auf „Erweitertes Rooten“, um das Telefon zu rooten, damit gelöschte Daten vollständig durchsucht werden können.</translation>
    </message>
    <message>
        <source>Advanced Root</source>
        <translation>Erweitertes Rooten</translation>
    </message>
    <message>
        <source>Scanning device, please wait</source>
        <translation>Gerät wird durchsucht, bitte warten</translation>
    </message>
    <message>
        <source>Are you sure you want to go back the home? If you do go back, the scanning results will not be saved.</source>
        <translation>Möchten Sie wirklich zum Anfang zurückkehren? Die Suchergebnisse werden dann nicht gespeichert.</translation>
    </message>
    <message>
        <source>The device has been disconnected. Please re-connected device and scan it again. Would you like to restart the scan?</source>
        <translation>Das Gerät wurde getrennt. Bitte verbinden Sie es erneut und durchsuchen Sie es noch einmal. Möchten Sie die Suche neu starten?</translation>
    </message>
    <message>
        <source>The device is connected. Would you like to restart the scan?</source>
        <translation>Das Gerät ist verbunden. Möchten Sie die Suche neu starten?</translation>
    </message>
    <message>
        <source>About Phone Salvage</source>
        <translation>Über Phone Salvage</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>Quit Phone Salvage</source>
        <translation>Phone Salvage beenden</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <source>Enter Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Phone Salvage Help</source>
        <translation>Phone Salvage-Hilfe</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>Website: </source>
        <translation>Website: </translation>
    </message>
    <message>
        <source>Version: %@</source>
        <translation>Version: %@</translation>
    </message>
    <message>
        <source>Phone Salvage is protected by copyright law. It may be copied and passed on only as its licence allows.</source>
        <translation>Phone Salvage ist urheberrechtlich geschützt. Es darf nur so kopiert und weitergegeben werden, wie seine Lizenz es erlaubt.</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Contacts(%d)</source>
        <translation>Kontakte(%d)</translation>
    </message>
    <message>
        <source>Call History(%d)</source>
        <translation>Anrufliste(%d)</translation>
    </message>
    <message>
        <source>Messages(%d)</source>
        <translation>Nachrichten(%d)</translation>
    </message>
    <message>
        <source>WhatsApp(%d)</source>
        <translation>WhatsApp(%d)</translation>
    </message>
    <message>
        <source>WhatsApp Attachments(%d)</source>
        <translation>WhatsApp-Anhänge(%d)</translation>
    </message>
    <message>
        <source>Gallery(%d)</source>
        <translation>Galerie(%d)</translation>
    </message>
    <message>
        <source>Videos(%d)</source>
        <translation>Videos(%d)</translation>
    </message>
    <message>
        <source>Audio(%d)</source>
        <translation>Audio(%d)</translation>
    </message>
    <message>
        <source>Documents(%d)</source>
        <translation>Dokumente(%d)</translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation>Verbleibende Zeit:</translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation>Wird berechnet...</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Wird angehalten...</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Gerätename:</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>Gerätetyp:</translation>
    </message>
    <message>
        <source>Device Version:</source>
        <translation>Geräteversion:</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>The scanning process can not be resumed at this stage. Are you sure you wish to stop scanning?</source>
        <translation>Der Scanvorgang kann danach nicht fortgesetzt werden. Möchten Sie den Scan wirklich beenden?</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Alle anzeigen</translation>
    </message>
    <message>
        <source>Show Only Deleted</source>
        <translation>Nur gelöschte anzeigen</translation>
    </message>
    <message>
        <source>Show Only Existed</source>
        <translation>Nur vorhandene anzeigen</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>Telefonnummer</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>To: %@</source>
        <translation>An: %@</translation>
    </message>
    <message>
        <source>In</source>
        <translation>Eingehend</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>Ausgehend</translation>
    </message>
    <message>
        <source>Missed</source>
        <translation>Verpasst</translation>
    </message>
</context>
</TS>
