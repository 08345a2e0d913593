<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>CallScreen</name>
    <message>
        <source>save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>only_english</source>
        <translation>Only English</translation>
    </message>
</context>
</TS>
