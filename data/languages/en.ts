<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>App</name>
    <message>
        <source>application_description</source>
        <translation>RururarEzov is the business telephone of your RururarEzov call centre: sign in with your account, place and receive calls.</translation>
    </message>
    <message>
        <source>command_line_option_show_help</source>
        <translation>Show this help</translation>
    </message>
    <message>
        <source>command_line_option_show_app_version</source>
        <translation>Show app version</translation>
    </message>
    <message>
        <source>command_line_option_minimized</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>command_line_option_log_to_stdout</source>
        <translation>Log to stdout some debug information while running</translation>
    </message>
    <message>
        <source>command_line_option_print_app_logs_only</source>
        <translation>Print only logs from the application</translation>
    </message>
    <message>
        <source>command_line_arg_order</source>
        <translation>Send an order to the application towards a command line</translation>
    </message>
</context>
</TS>
