<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="en">
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Lists the phones attached to this computer and tells whether each can be scanned.</source>
        <translation>Lista os telemóveis ligados a este computador e indica se cada um pode ser analisado.</translation>
    </message>
    <message>
        <source>Waits up to SECONDS for the phones to be found (default 3).</source>
        <translation>Espera até SECONDS segundos que os telemóveis sejam encontrados (3 por omissão).</translation>
    </message>
    <message>
        <source>Prints the list as JSON.</source>
        <translation>Imprime a lista em JSON.</translation>
    </message>
    <message>
        <source>No phone found.</source>
        <translation>Nenhum telemóvel encontrado.</translation>
    </message>
    <message>
        <source>No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.</source>
        <translation>Nenhum telemóvel ligado está pronto: ative a depuração USB, aceite este computador no telemóvel e use um telemóvel com root.</translation>
    </message>
    <message>
        <source>Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.</source>
        <translation>Código de saída: 0 um telemóvel está pronto, 2 nenhum telemóvel, 3 há telemóveis mas nenhum pronto.</translation>
    </message>
</context>
</TS>
