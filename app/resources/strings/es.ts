<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Lists the phones attached to this computer and tells whether each can be scanned.</source>
        <translation>Muestra los teléfonos conectados a este ordenador e indica si cada uno se puede analizar.</translation>
    </message>
    <message>
        <source>Waits up to SECONDS for the phones to be found (default 3).</source>
        <translation>Espera hasta SECONDS segundos a que se encuentren los teléfonos (3 por defecto).</translation>
    </message>
    <message>
        <source>Prints the list as JSON.</source>
        <translation>Imprime la lista en JSON.</translation>
    </message>
    <message>
        <source>No phone found.</source>
        <translation>No se ha encontrado ningún teléfono.</translation>
    </message>
    <message>
        <source>No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.</source>
        <translation>Ningún teléfono conectado está listo: active la depuración USB, acepte este ordenador en el teléfono y use un teléfono rooteado.</translation>
    </message>
    <message>
        <source>Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.</source>
        <translation>Código de salida: 0 hay un teléfono listo, 2 ningún teléfono, 3 hay teléfonos pero ninguno listo.</translation>
    </message>
</context>
</TS>
