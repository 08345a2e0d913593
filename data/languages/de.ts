<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>App</name>
    <message>
        <source>application_description</source>
        <translation>RururarEzov ist das Geschäftstelefon Ihres RururarEzov-Callcenters: Melden Sie sich mit Ihrem Konto an, tätigen und empfangen Sie Anrufe.</translation>
    </message>
    <message>
        <source>command_line_option_show_help</source>
        <translation>Diese Hilfe anzeigen</translation>
    </message>
    <message>
        <source>command_line_option_show_app_version</source>
        <translation>Programmversion anzeigen</translation>
    </message>
    <message>
        <source>command_line_option_minimized</source>
        <translation>Minimiert starten</translation>
    </message>
    <message>
        <source>command_line_option_log_to_stdout</source>
        <translation>Während des Betriebs Debug-Informationen auf stdout ausgeben</translation>
    </message>
    <message>
        <source>command_line_option_print_app_logs_only</source>
        <translation>Nur die Protokolle der Anwendung ausgeben</translation>
    </message>
    <message>
        <source>command_line_arg_order</source>
        <translation>Einen Befehl über die Kommandozeile an %1 senden</translation>
    </message>
</context>
</TS>
