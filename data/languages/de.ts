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
    <message>
        <source>click_to_call_confirm_title</source>
        <translation>Diese Nummer anrufen?</translation>
    </message>
    <message>
        <source>click_to_call_confirm_message</source>
        <translation>Ein Link möchte %1 anrufen.</translation>
    </message>
</context>
<context>
    <name>Utils</name>
    <message>
        <source>today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation>Gestern</translation>
    </message>
    <message>
        <source>duration_tomorrow</source>
        <translation>Morgen</translation>
    </message>
    <message numerus="yes">
        <source>number_of_days</source>
        <translation>
            <numerusform>ein Tag</numerusform>
            <numerusform>%n Tage</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>number_of_weeks</source>
        <translation>
            <numerusform>eine Woche</numerusform>
            <numerusform>%n Wochen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>number_of_month</source>
        <translation>
            <numerusform>ein Monat</numerusform>
            <numerusform>%n Monate</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>number_of_years</source>
        <translation>
            <numerusform>ein Jahr</numerusform>
            <numerusform>%n Jahre</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>duration_number_of_days</source>
        <translation>
            <numerusform>%n Tag</numerusform>
            <numerusform>%n Tage</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>country</name>
    <message>
        <source>Albania</source>
        <translation>Albanien</translation>
    </message>
    <message>
        <source>Germany</source>
        <translation>Deutschland</translation>
    </message>
    <message>
        <source>France</source>
        <translation>Frankreich</translation>
    </message>
    <message>
        <source>Netherlands</source>
        <translation>Niederlande</translation>
    </message>
    <message>
        <source>Belgium</source>
        <translation>Belgien</translation>
    </message>
    <message>
        <source>Switzerland</source>
        <translation>Schweiz</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>Österreich</translation>
    </message>
    <message>
        <source>Italy</source>
        <translation>Italien</translation>
    </message>
    <message>
        <source>Spain</source>
        <translation>Spanien</translation>
    </message>
    <message>
        <source>UnitedKingdom</source>
        <translation>Vereinigtes Königreich</translation>
    </message>
    <message>
        <source>UnitedStates</source>
        <translation>Vereinigte Staaten</translation>
    </message>
    <message>
        <source>AmericanSamoa</source>
        <translation>Amerikanisch-Samoa</translation>
    </message>
    <message>
        <source>Denmark</source>
        <translation>Dänemark</translation>
    </message>
    <message>
        <source>Poland</source>
        <translation>Polen</translation>
    </message>
    <message>
        <source>Sweden</source>
        <translation>Schweden</translation>
    </message>
    <message>
        <source>Norway</source>
        <translation>Norwegen</translation>
    </message>
    <message>
        <source>Finland</source>
        <translation>Finnland</translation>
    </message>
    <message>
        <source>Greece</source>
        <translation>Griechenland</translation>
    </message>
    <message>
        <source>Turkey</source>
        <translation>Türkei</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>Japan</translation>
    </message>
    <message>
        <source>China</source>
        <translation>China</translation>
    </message>
</context>
<context>
    <name>CliModel</name>
    <message>
        <source>info_popup_error_title</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>info_popup_cli_unsupported_scheme_message</source>
        <translation>Keine gültige URI: `%1` Nicht unterstütztes Schema: `%2`.</translation>
    </message>
</context>
</TS>
