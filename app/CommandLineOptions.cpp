/*
 * Fills a command-line parser with the program's options, completes its help text, and works out
 * the test-instance id and the application name that goes with it. The functions are static and
 * keep no state; the caller supplies the translations. testInstanceId reads the arguments
 * directly, so the id can be had before a parser exists, and applicationName turns that id into
 * the name.
 */
#include "app/CommandLineOptions.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {
const QString ApplicationName = u"rururarezov"_s;
const QString ProductName = u"RururarEzov"_s;
// Compared with whole arguments, so the dashes belong to it. addTo registers the same option
// without them, and the two have to agree.
const QString TestInstanceOption = u"--test-instance"_s;
// What the parser writes for the executable when there is no application object to ask.
const QString UnknownExecutable = u"<executable_name>"_s;

// The commands and link schemes the running instance understands, as the README lists them.
const QString CommandsHelp = uR"(
Commands, handed to the running instance (a start without one brings its window forward):
  show                             Bring the window forward.
  call sip-address=<address>       Call the address.
  bye [sip-address=*|<address>]    Hang up the call with the address, or every call.
  accept [sip-address=<address>]   Answer the ringing call.
  decline [sip-address=<address>]  Decline the ringing call.
  use-sips                         Accepted for older links; it changes nothing (calls use TLS).

Links: tel:, sip:, sips:, callto:, rururarezov:, sip-rururarezov:, sips-rururarezov:,
rururarezov-sip: and rururarezov-sips: bring the window forward or dial. Every dial from a link
passes the pre-dial gate and, when the settings ask for it, the user's yes; a link never ends,
answers or declines a call.

Exit codes: 0 normal end, 1 no session bus, a bad command line or no encrypted storage,
2 interrupted, 3 no display, 255 the main window did not load.
)"_s;
} // namespace

void CommandLineOptions::addTo(QCommandLineParser &parser, const Translate &translate) {
    parser.setApplicationDescription(translate("application_description"));
    // replace leaves a translation without the %1 marker as it is, where arg would print a
    // warning.
    parser.addPositionalArgument(u"command"_s, translate("command_line_arg_order").replace(u"%1"_s, ProductName),
                                 u"[command]"_s);
    parser.addOptions({
        {{u"h"_s, u"help"_s}, translate("command_line_option_show_help")},
        {{u"v"_s, u"version"_s}, translate("command_line_option_show_app_version")},
        {u"minimized"_s, translate("command_line_option_minimized")},
        {{u"V"_s, u"verbose"_s}, translate("command_line_option_log_to_stdout")},
        {u"qt-logs-only"_s, translate("command_line_option_print_app_logs_only")},
        {u"test-instance"_s, u"Run an isolated instance on the same machine for automated testing."_s, u"id"_s},
    });
    QCommandLineOption crash(u"sentry-test-crash"_s,
                             u"Abort to test crash reporting; the report is sent on the next start."_s);
    // A hidden option is parsed like the others but left out of the help text.
    crash.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(crash);
    QCommandLineOption smoke(u"smoke-sign-in"_s,
                             u"Startup smoke: sign a local test account in and out (test instances only)."_s);
    smoke.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(smoke);
}

QString CommandLineOptions::helpText(const QCommandLineParser &parser, const QString &program) {
    QString text = parser.helpText();
    // With an application object the parser has already written a real name. Otherwise the first
    // occurrence is replaced, and a text without the marker stays as it is.
    if (!QCoreApplication::instance()) {
        const qsizetype at = text.indexOf(UnknownExecutable);
        if (at >= 0)
            text.replace(at, UnknownExecutable.size(), program);
    }
    return text + CommandsHelp;
}

QString CommandLineOptions::testInstanceId(const QStringList &arguments) {
    const QString fromEnvironment = qEnvironmentVariable("TAVREL_TEST_INSTANCE_ID");
    // A non-empty environment value wins over the command line; a variable set to nothing counts
    // as not set.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // The first occurrence decides. For "app", "--test-instance", "7" the index is 1 and 2 < 3, so
    // the id is "7"; as the last argument the option gives no id.
    const qsizetype at = arguments.indexOf(TestInstanceOption);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

QString CommandLineOptions::applicationName(const QString &testInstanceId) {
    // The id "7" gives "rururarezov-7", so instances with different ids get different names.
    return testInstanceId.isEmpty() ? ApplicationName : ApplicationName + u'-' + testInstanceId;
}
