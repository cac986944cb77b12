<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Lists the phones attached to this computer and tells whether each can be scanned.</source>
        <translation>Listet die an diesen Computer angeschlossenen Telefone auf und sagt, ob jedes durchsucht werden kann.</translation>
    </message>
    <message>
        <source>Waits up to SECONDS for the phones to be found (default 3).</source>
        <translation>Wartet bis zu SECONDS Sekunden, bis die Telefone gefunden sind (Standard 3).</translation>
    </message>
    <message>
        <source>Prints the list as JSON.</source>
        <translation>Gibt die Liste als JSON aus.</translation>
    </message>
    <message>
        <source>No phone found.</source>
        <translation>Kein Telefon gefunden.</translation>
    </message>
    <message>
        <source>No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.</source>
        <translation>Kein angeschlossenes Telefon ist bereit: USB-Debugging einschalten, diesen Computer auf dem Telefon zulassen und ein gerootetes Telefon verwenden.</translation>
    </message>
    <message>
        <source>Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.</source>
        <translation>Rückgabewert: 0 ein Telefon ist bereit, 2 kein Telefon, 3 Telefone, aber keines bereit.</translation>
    </message>
</context>
</TS>
