// The program's command line: its options, its help text and the test-instance id; any thread, no application object needed.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>

class CommandLineOptions {
public:
    CommandLineOptions() = delete;

    // Gives the text of a translation id of the application's catalogue context.
    using Translate = std::function<QString(const char *id)>;

    // The description, the positional command and the options, in the order the help lists them.
    static void addTo(QCommandLineParser &parser, const Translate &translate);
    // The parser's help followed by the commands and links a later start hands to the running
    // instance. `program` replaces the executable's name the parser cannot know without an
    // application object.
    static QString helpText(const QCommandLineParser &parser, const QString &program);

    // The id after "--test-instance" (two arguments; "--test-instance=ID" does not count), or
    // TAVREL_TEST_INSTANCE_ID when that is set; empty for a normal instance.
    static QString testInstanceId(const QStringList &arguments);
    // "rururarezov", or "rururarezov-" and the test-instance id.
    static QString applicationName(const QString &testInstanceId);
};
