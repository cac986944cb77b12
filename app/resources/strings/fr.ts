<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Lists the phones attached to this computer and tells whether each can be scanned.</source>
        <translation>Liste les téléphones branchés sur cet ordinateur et indique si chacun peut être analysé.</translation>
    </message>
    <message>
        <source>Waits up to SECONDS for the phones to be found (default 3).</source>
        <translation>Attend jusqu'à SECONDS secondes que les téléphones soient trouvés (3 par défaut).</translation>
    </message>
    <message>
        <source>Prints the list as JSON.</source>
        <translation>Affiche la liste en JSON.</translation>
    </message>
    <message>
        <source>No phone found.</source>
        <translation>Aucun téléphone trouvé.</translation>
    </message>
    <message>
        <source>No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.</source>
        <translation>Aucun téléphone branché n'est prêt : activez le débogage USB, acceptez cet ordinateur sur le téléphone et utilisez un téléphone rooté.</translation>
    </message>
    <message>
        <source>Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.</source>
        <translation>Code de sortie : 0 un téléphone est prêt, 2 aucun téléphone, 3 des téléphones mais aucun prêt.</translation>
    </message>
</context>
</TS>
