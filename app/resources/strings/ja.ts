<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Lists the phones attached to this computer and tells whether each can be scanned.</source>
        <translation>このコンピューターに接続されている電話を一覧表示し、それぞれがスキャンできるかどうかを示します。</translation>
    </message>
    <message>
        <source>Waits up to SECONDS for the phones to be found (default 3).</source>
        <translation>電話が見つかるまで最大 SECONDS 秒待ちます（既定値 3）。</translation>
    </message>
    <message>
        <source>Prints the list as JSON.</source>
        <translation>一覧を JSON で出力します。</translation>
    </message>
    <message>
        <source>No phone found.</source>
        <translation>電話が見つかりません。</translation>
    </message>
    <message>
        <source>No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.</source>
        <translation>準備ができている電話がありません。USB デバッグをオンにし、電話でこのコンピューターを許可し、root 化された電話を使用してください。</translation>
    </message>
    <message>
        <source>Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.</source>
        <translation>終了コード: 0 準備済みの電話あり、2 電話なし、3 電話はあるが準備済みのものなし。</translation>
    </message>
</context>
</TS>
