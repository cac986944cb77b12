<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Lists the phones attached to this computer and tells whether each can be scanned.</source>
        <translation>列出连接到这台电脑的手机，并说明每部手机能否扫描。</translation>
    </message>
    <message>
        <source>Waits up to SECONDS for the phones to be found (default 3).</source>
        <translation>最多等待 SECONDS 秒以找到手机（默认 3 秒）。</translation>
    </message>
    <message>
        <source>Prints the list as JSON.</source>
        <translation>以 JSON 格式输出列表。</translation>
    </message>
    <message>
        <source>No phone found.</source>
        <translation>未找到手机。</translation>
    </message>
    <message>
        <source>No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.</source>
        <translation>没有已连接的手机就绪：请打开 USB 调试，在手机上允许这台电脑，并使用已 root 的手机。</translation>
    </message>
    <message>
        <source>Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.</source>
        <translation>退出代码：0 有手机就绪，2 没有手机，3 有手机但都未就绪。</translation>
    </message>
</context>
</TS>
