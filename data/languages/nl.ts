<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>App</name>
    <message>
        <source>application_description</source>
        <translation>RururarEzov is de zakelijke telefoon van uw RururarEzov-callcenter: meld u aan met uw account, bel en word gebeld.</translation>
    </message>
    <message>
        <source>command_line_option_show_help</source>
        <translation>Deze hulp tonen</translation>
    </message>
    <message>
        <source>command_line_option_show_app_version</source>
        <translation>Programmaversie tonen</translation>
    </message>
    <message>
        <source>command_line_option_minimized</source>
        <translation>Geminimaliseerd starten</translation>
    </message>
    <message>
        <source>command_line_option_log_to_stdout</source>
        <translation>Tijdens het draaien foutopsporingsinformatie naar stdout schrijven</translation>
    </message>
    <message>
        <source>command_line_option_print_app_logs_only</source>
        <translation>Alleen de logboeken van de toepassing tonen</translation>
    </message>
    <message>
        <source>command_line_arg_order</source>
        <translation>Een opdracht via de opdrachtregel naar %1 sturen</translation>
    </message>
</context>
</TS>
