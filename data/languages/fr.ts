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
</context>
</TS>
