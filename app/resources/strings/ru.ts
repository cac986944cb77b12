<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Lists the phones attached to this computer and tells whether each can be scanned.</source>
        <translation>Показывает телефоны, подключённые к этому компьютеру, и сообщает, можно ли сканировать каждый из них.</translation>
    </message>
    <message>
        <source>Waits up to SECONDS for the phones to be found (default 3).</source>
        <translation>Ждёт до SECONDS секунд, пока телефоны будут найдены (по умолчанию 3).</translation>
    </message>
    <message>
        <source>Prints the list as JSON.</source>
        <translation>Выводит список в формате JSON.</translation>
    </message>
    <message>
        <source>No phone found.</source>
        <translation>Телефон не найден.</translation>
    </message>
    <message>
        <source>No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.</source>
        <translation>Ни один подключённый телефон не готов: включите отладку по USB, разрешите этот компьютер на телефоне и используйте телефон с root-доступом.</translation>
    </message>
    <message>
        <source>Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.</source>
        <translation>Код возврата: 0 телефон готов, 2 телефона нет, 3 телефоны есть, но ни один не готов.</translation>
    </message>
</context>
</TS>
