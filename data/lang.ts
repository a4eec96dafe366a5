<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>Game</name>
    <message>
        <source>survival</source>
        <translation>Survival</translation>
    </message>
    <message>
        <source>dif0</source>
        <translation>Easy</translation>
    </message>
    <message>
        <source>dif1</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>dif2</source>
        <translation>Hard</translation>
    </message>
</context>
<context>
    <name>Client</name>
    <message>
        <source>victory</source>
        <translation>Victory</translation>
    </message>
    <message>
        <source>defeat</source>
        <translation>Defeat</translation>
    </message>
</context>
</TS>
