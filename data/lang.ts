<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>Game</name>
    <message>
        <source>survival</source>
        <translation>Survival</translation>
    </message>
</context>
</TS>
