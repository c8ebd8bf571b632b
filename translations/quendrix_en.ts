<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Server</name>
    <message numerus="yes">
        <source>Showing only the first %n events; choose a shorter range</source>
        <translation>
            <numerusform>Showing only the first %n event; choose a shorter range</numerusform>
            <numerusform>Showing only the first %n events; choose a shorter range</numerusform>
        </translation>
    </message>
</context>
</TS>
