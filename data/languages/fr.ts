<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>App</name>
    <message>
        <source>application_description</source>
        <translation>RururarEzov est le téléphone professionnel de votre centre d'appels RururarEzov : connectez-vous avec votre compte, passez et recevez des appels.</translation>
    </message>
    <message>
        <source>command_line_option_show_help</source>
        <translation>Afficher cette aide</translation>
    </message>
    <message>
        <source>command_line_option_show_app_version</source>
        <translation>Afficher la version de l'application</translation>
    </message>
    <message>
        <source>command_line_option_minimized</source>
        <translation>Démarrer réduit</translation>
    </message>
    <message>
        <source>command_line_option_log_to_stdout</source>
        <translation>Écrire des informations de débogage sur stdout pendant l'exécution</translation>
    </message>
    <message>
        <source>command_line_option_print_app_logs_only</source>
        <translation>N'afficher que les journaux de l'application</translation>
    </message>
    <message>
        <source>command_line_arg_order</source>
        <translation>Envoyer un ordre à %1 depuis la ligne de commande</translation>
    </message>
    <message>
        <source>click_to_call_confirm_title</source>
        <translation>Appeler ce numéro ?</translation>
    </message>
    <message>
        <source>click_to_call_confirm_message</source>
        <translation>Un lien demande d’appeler %1.</translation>
    </message>
</context>
<context>
    <name>Utils</name>
    <message>
        <source>today</source>
        <translation>Aujourd'hui</translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation>Hier</translation>
    </message>
    <message>
        <source>duration_tomorrow</source>
        <translation>Demain</translation>
    </message>
    <message numerus="yes">
        <source>number_of_days</source>
        <translation>
            <numerusform>un jour</numerusform>
            <numerusform>%1 jours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>number_of_weeks</source>
        <translation>
            <numerusform>une semaine</numerusform>
            <numerusform>%1 semaines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>number_of_month</source>
        <translation>
            <numerusform>un mois</numerusform>
            <numerusform>%1 mois</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>number_of_years</source>
        <translation>
            <numerusform>un an</numerusform>
            <numerusform>%1 ans</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>duration_number_of_days</source>
        <translation>
            <numerusform>%n jour</numerusform>
            <numerusform>%n jours</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>country</name>
    <message>
        <source>Albania</source>
        <translation>Albanie</translation>
    </message>
    <message>
        <source>Germany</source>
        <translation>Allemagne</translation>
    </message>
    <message>
        <source>France</source>
        <translation>France</translation>
    </message>
    <message>
        <source>Netherlands</source>
        <translation>Pays-Bas</translation>
    </message>
    <message>
        <source>Belgium</source>
        <translation>Belgique</translation>
    </message>
    <message>
        <source>Switzerland</source>
        <translation>Suisse</translation>
    </message>
    <message>
        <source>Spain</source>
        <translation>Espagne</translation>
    </message>
    <message>
        <source>Italy</source>
        <translation>Italie</translation>
    </message>
    <message>
        <source>UnitedKingdom</source>
        <translation>Royaume-Uni</translation>
    </message>
    <message>
        <source>UnitedStates</source>
        <translation>États-Unis</translation>
    </message>
    <message>
        <source>AmericanSamoa</source>
        <translation>Samoa américaines</translation>
    </message>
</context>
<context>
    <name>CliModel</name>
    <message>
        <source>info_popup_error_title</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>info_popup_cli_unsupported_scheme_message</source>
        <translation>URI non valide : `%1` Schéma non pris en charge : `%2`.</translation>
    </message>
</context>
</TS>
