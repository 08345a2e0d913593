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
    <message>
        <source>click_to_call_confirm_title</source>
        <translation>Dit nummer bellen?</translation>
    </message>
    <message>
        <source>click_to_call_confirm_message</source>
        <translation>Een link vraagt om %1 te bellen.</translation>
    </message>
</context>
<context>
    <name>Utils</name>
    <message>
        <source>today</source>
        <translation>Vandaag</translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation>Gisteren</translation>
    </message>
    <message>
        <source>duration_tomorrow</source>
        <translation>Morgen</translation>
    </message>
    <message numerus="yes">
        <source>number_of_days</source>
        <translation>
            <numerusform>één dag</numerusform>
            <numerusform>%1 dagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>number_of_weeks</source>
        <translation>
            <numerusform>één week</numerusform>
            <numerusform>%1 weken</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>number_of_month</source>
        <translation>
            <numerusform>één maand</numerusform>
            <numerusform>%1 maanden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>number_of_years</source>
        <translation>
            <numerusform>één jaar</numerusform>
            <numerusform>%1 jaar</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>duration_number_of_days</source>
        <translation>
            <numerusform>%n dag</numerusform>
            <numerusform>%n dagen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>country</name>
    <message>
        <source>Albania</source>
        <translation>Albanië</translation>
    </message>
    <message>
        <source>Germany</source>
        <translation>Duitsland</translation>
    </message>
    <message>
        <source>France</source>
        <translation>Frankrijk</translation>
    </message>
    <message>
        <source>Netherlands</source>
        <translation>Nederland</translation>
    </message>
    <message>
        <source>Belgium</source>
        <translation>België</translation>
    </message>
    <message>
        <source>Switzerland</source>
        <translation>Zwitserland</translation>
    </message>
    <message>
        <source>Spain</source>
        <translation>Spanje</translation>
    </message>
    <message>
        <source>Italy</source>
        <translation>Italië</translation>
    </message>
    <message>
        <source>UnitedKingdom</source>
        <translation>Verenigd Koninkrijk</translation>
    </message>
    <message>
        <source>UnitedStates</source>
        <translation>Verenigde Staten</translation>
    </message>
    <message>
        <source>AmericanSamoa</source>
        <translation>Amerikaans-Samoa</translation>
    </message>
</context>
<context>
    <name>CliModel</name>
    <message>
        <source>info_popup_error_title</source>
        <translation>Fout</translation>
    </message>
    <message>
        <source>info_popup_cli_unsupported_scheme_message</source>
        <translation>Geen geldige URI: `%1` Niet-ondersteund schema: `%2`.</translation>
    </message>
</context>
</TS>
