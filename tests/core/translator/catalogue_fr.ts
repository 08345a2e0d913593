<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>CallScreen</name>
    <message>
        <source>save</source>
        <translation>Enregistrer</translation>
    </message>
</context>
</TS>
