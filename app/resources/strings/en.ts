<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Lists the phones attached to this computer and tells whether each can be scanned.</source>
        <translation>Lists the phones attached to this computer and tells whether each can be scanned.</translation>
    </message>
    <message>
        <source>Waits up to SECONDS for the phones to be found (default 3).</source>
        <translation>Waits up to SECONDS for the phones to be found (default 3).</translation>
    </message>
    <message>
        <source>Prints the list as JSON.</source>
        <translation>Prints the list as JSON.</translation>
    </message>
    <message>
        <source>No phone found.</source>
        <translation>No phone found.</translation>
    </message>
    <message>
        <source>No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.</source>
        <translation>No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.</translation>
    </message>
    <message>
        <source>Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.</source>
        <translation>Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.</translation>
    </message>
</context>
</TS>
