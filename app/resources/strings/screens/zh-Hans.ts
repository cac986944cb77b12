<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<!-- The screens' texts in Simplified Chinese: none translated yet, so the
     screens show English until they are. -->
</TS>
