// The Windows install helper's plan check, its PowerShell script as text (no PowerShell runs
// here), the encoded command line, the environment and the installer that never launches.
#include "core/update/WindowsUpdateCommand.h"
#include "core/update/WindowsUpdateInstaller.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Baseline that validate() accepts. Test cases copy it and spoil a field, so the reported reason
// can be traced to that change. It sets neither machineScope nor publisherThumbprints;
// recordWords() takes its script for the user-scope one, and noThumbprintsGiveAnEmptyList() counts
// on the empty list.
WindowsInstallPlan validPlan() {
    WindowsInstallPlan plan;
    plan.installerPath = u"C:\\Users\\user\\AppData\\Local\\RururarEzov\\updates\\RururarEzov-update-0123456789abcdef.exe"_s;
    plan.installDir = u"C:\\Users\\user\\AppData\\Local\\Programs\\RururarEzov"_s;
    plan.relaunchPath = u"C:\\Users\\user\\AppData\\Local\\Programs\\RururarEzov\\bin\\rururarezov.exe"_s;
    plan.resultPath = u"C:\\Users\\user\\AppData\\Local\\RururarEzov\\updates\\last-install.json"_s;
    plan.version = u"6.4.0"_s;
    // A SHA-256 digest is 32 bytes, so 64 hex digits. The letter a is itself a hex digit, which is
    // enough for a check of form.
    plan.sha256 = QByteArray(64, 'a');
    plan.pid = 4242;
    // The waits are in milliseconds: 2 minutes for the exit, 10 for the installer, 30 for the
    // recovery and 2 seconds to settle.
    plan.exitWaitMs = 120000;
    plan.installerWaitMs = 600000;
    plan.recoveryWaitMs = 1800000;
    plan.settleMs = 2000;
    plan.publisherSubject = u"CN=RururarEzov Test Signing, O=RururarEzov"_s;
    return plan;
}

// The plan as the application object builds it: the three fields of a download left empty.
WindowsInstallPlan applicationPlan() {
    WindowsInstallPlan plan = validPlan();
    plan.installerPath.clear();
    plan.version.clear();
    plan.sha256.clear();
    return plan;
}

// The texts each D call of the script carries, decoded.
QStringList decodedData(const QString &script) {
    // Works by pattern alone: base64 has no apostrophe, so the capture up to the next one takes
    // the whole literal. An empty literal matches too and adds an empty string to the list.
    QStringList values;
    static const QRegularExpression call(u"\\(D '([^']*)'\\)"_s);
    for (auto it = call.globalMatch(script); it.hasNext();)
        values.append(QString::fromUtf8(QByteArray::fromBase64(it.next().captured(1).toLatin1())));
    return values;
}

// The line assigning the script variable, without its line break.
QString assignment(const QString &script, const QString &variable) {
    // The dollar sign and the " = " are part of the prefix, so a longer name that begins with the
    // same letters does not match, nor does an indented assignment. A missing variable gives an
    // empty string, which then fails the caller's comparison.
    for (const QString &line : script.split(u"\r\n"_s))
        if (line.startsWith(u'$' + variable + u" = "_s))
            return line;
    return {};
}

} // namespace

// Lets Qt's meta-type system carry a plan in the "plan" column that validate_data() fills and
// QFETCH reads. The macro specialises a Qt template, so it has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(WindowsInstallPlan)

class TestWindowsUpdateCommand : public QObject {
    Q_OBJECT

private slots:
    // An empty reason means the plan is accepted. Rows store a copy of the plan, so the one local
    // variable can be changed afterwards. It is reset to validPlan() between groups; rows without
    // a reset build on the row before, so their order matters.
    void validate_data() {
        QTest::addColumn<WindowsInstallPlan>("plan");
        QTest::addColumn<QString>("reason");
        QTest::newRow("valid") << validPlan() << QString();
        // Version and digest are empty here as well, so the expected reason also fixes that the
        // installer path is checked before them.
        QTest::newRow("as the application builds it") << applicationPlan() << u"installer path is empty"_s;
        WindowsInstallPlan plan = validPlan();
        plan.installDir = u"   "_s;
        QTest::newRow("blank install directory") << plan << u"install directory is empty"_s;
        plan = validPlan();
        plan.relaunchPath.clear();
        QTest::newRow("no relaunch path") << plan << u"relaunch path is empty"_s;
        plan = validPlan();
        // A tab is both blank and a control character. The expected reason is "empty", so the
        // blank check has to come before the character check.
        plan.resultPath = u"\t"_s;
        QTest::newRow("blank result path") << plan << u"result path is empty"_s;
        plan = validPlan();
        plan.installerPath += u"\nC:\\other.exe"_s;
        QTest::newRow("line feed in the installer path")
            << plan << u"installer path contains a control or invalid character"_s;
        plan = validPlan();
        // U+2028 is a separator, not a control character, so a test for control characters alone
        // would let it through.
        plan.version = u"6.4.0\u2028"_s;
        QTest::newRow("line separator in the version") << plan << u"version contains a control or invalid character"_s;
        plan = validPlan();
        // U+0085 lies in the second control range, 0x80 to 0x9F, which a check for values below
        // 0x20 would miss.
        plan.installDir += QChar(0x85);
        QTest::newRow("C1 control in the install directory")
            << plan << u"install directory contains a control or invalid character"_s;
        plan = validPlan();
        // Half of a surrogate pair has no valid UTF-8 form, so it could not come back unchanged
        // from the script's base64 data.
        plan.resultPath += QChar(0xD800);
        QTest::newRow("unpaired surrogate in the result path")
            << plan << u"result path contains a control or invalid character"_s;
        plan = validPlan();
        // U+1F600 takes two UTF-16 units, a high and a low surrogate. A check that refused
        // surrogates one unit at a time would wrongly reject this path.
        plan.relaunchPath = u"C:\\\U0001F600\\app.exe"_s;
        QTest::newRow("surrogate pair in the relaunch path") << plan << QString();
        plan = validPlan();
        plan.publisherSubject = u"CN=Maker\u2029"_s;
        QTest::newRow("paragraph separator in the subject")
            << plan << u"publisher subject contains a control or invalid character"_s;
        plan = validPlan();
        // Accepted in either case because script() turns the digest to lower case, as
        // inputsAsTheHelperUsesThem() checks.
        plan.sha256 = QByteArray(64, 'A');
        QTest::newRow("upper-case digest") << plan << QString();
        plan.sha256 = QByteArray(63, 'a');
        QTest::newRow("63 digits") << plan << u"installer SHA-256 is not 64 hex characters"_s;
        // The length is right this time, 63 + 1 = 64, so only a check of the digits themselves can
        // refuse it.
        plan.sha256 = QByteArray(63, 'a') + 'g';
        QTest::newRow("a g among 64") << plan << u"installer SHA-256 is not 64 hex characters"_s;
        plan = validPlan();
        plan.publisherThumbprints = {QString(40, u'f')};
        QTest::newRow("lower-case thumbprint") << plan << QString();
        // The first entry is good and the second one digit too long, so looking at the first entry
        // alone would not be enough.
        plan.publisherThumbprints = {QString(40, u'f'), QString(41, u'f')};
        QTest::newRow("41-digit thumbprint") << plan << u"publisher thumbprint is not 40 hex characters"_s;
        // U+FF26 is a full-width F. 39 + 1 gives the right length of 40, so the digit check must
        // accept ASCII hex digits only.
        plan.publisherThumbprints = {QString(39, u'f') + QChar(0xFF26)};
        QTest::newRow("full-width digit in a thumbprint") << plan << u"publisher thumbprint is not 40 hex characters"_s;
        plan = validPlan();
        // Two faults at once: the expected reason shows that the publisher is checked before the
        // process id.
        plan.publisherSubject.clear();
        plan.pid = 0;
        QTest::newRow("no publisher before no process")
            << plan << u"no Authenticode publisher is configured"_s;
        // The pid is still 0 from the row above. Now that a thumbprint supplies the publisher, the
        // process id becomes the reported reason.
        plan.publisherThumbprints = {QString(40, u'0')};
        QTest::newRow("no process id") << plan << u"no process id to wait for"_s;
        // The subject is still empty, so this row shows that a thumbprint without a subject counts
        // as a publisher.
        plan.pid = 1;
        QTest::newRow("thumbprint alone") << plan << QString();
        plan = validPlan();
        // Installer and recovery waits must both be above zero and share one reason, so the text
        // does not tell which of them was refused.
        plan.installerWaitMs = 0;
        QTest::newRow("no installer budget") << plan << u"nonpositive installer wait"_s;
        plan = validPlan();
        plan.recoveryWaitMs = -5;
        QTest::newRow("negative recovery budget") << plan << u"nonpositive installer wait"_s;
        plan = validPlan();
        // Settle time and exit wait follow a looser rule than the two installer waits: the last
        // row accepts an exit wait of 0, and here -1 is refused.
        plan.settleMs = -1;
        QTest::newRow("negative settle") << plan << u"negative wait"_s;
        plan = validPlan();
        plan.exitWaitMs = 0;
        QTest::newRow("no exit wait") << plan << QString();
    }
    void validate() {
        QFETCH(WindowsInstallPlan, plan);
        QFETCH(QString, reason);
        QCOMPARE(WindowsUpdateCommand::validate(plan), reason);
        // A refused plan yields nothing that could be run.
        QCOMPARE(WindowsUpdateCommand::script(plan).isEmpty(), !reason.isEmpty());
        // script() and arguments() are called directly with the refused plan, so each has to
        // return nothing by itself instead of relying on the caller to ask validate() first.
        QCOMPARE(WindowsUpdateCommand::arguments(plan).isEmpty(), !reason.isEmpty());
    }

    void quote_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("apostrophe") << u"it's"_s << u"'it''s'"_s;
        // Empty text still gives a pair of apostrophes. Without them the value would vanish from
        // the command instead of being an empty string.
        QTest::newRow("empty") << QString() << u"''"_s;
        // PowerShell accepts these four typographic marks as single quotes too, so each one has to
        // be doubled like the plain apostrophe or it would end the literal early.
        QTest::newRow("typographic quotes") << u"a\u2018b\u2019c\u201Ad\u201Be"_s
                                            << u"'a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be'"_s;
        // Inside single quotes PowerShell expands no variables and gives the double quote no
        // meaning, so neither needs a change.
        QTest::newRow("double quote and dollar stay") << u"\"$x\""_s << u"'\"$x\"'"_s;
    }
    void quote() {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(WindowsUpdateCommand::quote(text), literal);
    }

    void sanitizedEnvironment_data() {
        QTest::addColumn<QString>("systemDirectory");
        QTest::addColumn<QString>("modules");
        const QString tail = u"\\System32\\WindowsPowerShell\\v1.0\\Modules"_s;
        // Slashes are turned and the last one dropped before the tail is added: D:/Win/ becomes
        // D:\Win, then D:\Win\System32 and so on, with no doubled separator.
        QTest::newRow("slashes") << u"D:/Win/"_s << u"D:\\Win"_s + tail;
        // The outer spaces have to go before the separators: with the last space still in place,
        // the text would not end in a separator and none would be stripped.
        QTest::newRow("trailing separators") << u" C:\\Windows\\/ "_s << u"C:\\Windows"_s + tail;
        QTest::newRow("empty") << QString() << u"C:\\Windows"_s + tail;
        QTest::newRow("blank") << u"  "_s << u"C:\\Windows"_s + tail;
    }
    void sanitizedEnvironment() {
        QFETCH(QString, systemDirectory);
        QFETCH(QString, modules);
        // Starts empty instead of from the system environment, so the count of variables below
        // does not depend on the machine running the test.
        QProcessEnvironment inherited;
        inherited.insert(u"PSModulePath"_s, u"C:\\Users\\user\\Documents\\PowerShell\\Modules"_s);
        inherited.insert(u"TEMP"_s, u"C:\\Temp"_s);
        const QProcessEnvironment environment = WindowsUpdateCommand::sanitizedEnvironment(inherited, systemDirectory);
        QCOMPARE(environment.value(u"PSModulePath"_s), modules);
        QCOMPARE(environment.value(u"TEMP"_s), u"C:\\Temp"_s);
        // Still two variables: the user's module path was replaced, not kept beside the new one
        // under another name, and TEMP passed through untouched.
        QCOMPARE(environment.keys().size(), 2);
    }

    void encodedCommand() {
        const WindowsInstallPlan plan = validPlan();
        const QStringList arguments = WindowsUpdateCommand::arguments(plan);
        QCOMPARE(arguments.mid(0, 7), (QStringList{u"-NoProfile"_s, u"-NonInteractive"_s, u"-ExecutionPolicy"_s,
                                                   u"Bypass"_s, u"-WindowStyle"_s, u"Hidden"_s, u"-EncodedCommand"_s}));
        // Seven fixed arguments and the encoded script. The script must directly follow
        // -EncodedCommand, because PowerShell takes the next argument as that switch's value.
        QCOMPARE(arguments.size(), 8);
        // The two sides build the script in separate calls, so they match only if equal plans give
        // equal text; a time stamp or random part in the script would break this.
        QCOMPARE(WindowsUpdateCommand::decodeEncodedCommand(arguments.last()), WindowsUpdateCommand::script(plan));
        // UTF-16LE: a non-ASCII subject survives the round trip.
        WindowsInstallPlan other = plan;
        other.publisherSubject = u"CN=Zoë \U0001F600"_s;
        QCOMPARE(WindowsUpdateCommand::decodeEncodedCommand(WindowsUpdateCommand::arguments(other).last()),
                 WindowsUpdateCommand::script(other));
    }

    void decodeEncodedCommand_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("text");
        // The example of the PowerShell host's documentation of -EncodedCommand.
        QTest::newRow("documented example") << u"ZABpAHIAIAAiAGMAOgBcAHAAcgBvAGcAcgBhAG0AIABmAGkAbABlAHMAIgAgAA=="_s
                                            << u"dir \"c:\\program files\" "_s;
        // Four base64 characters give three bytes. UTF-16 needs two for a unit, so one character
        // comes out and the last byte has no partner.
        QTest::newRow("three bytes: the odd one dropped") << u"YQBi"_s << u"a"_s;
        QTest::newRow("characters outside the alphabet skipped") << u"Y Q\nB i"_s << u"a"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void decodeEncodedCommand() {
        QFETCH(QString, encoded);
        QFETCH(QString, text);
        QCOMPARE(WindowsUpdateCommand::decodeEncodedCommand(encoded), text);
    }

    // The two scopes differ in the elevation, the process-tree tracker and the outcome of a
    // start that never happened; both hold the signature lookup once between its markers.
    void scopes_data() {
        QTest::addColumn<bool>("machineScope");
        QTest::newRow("user") << false;
        QTest::newRow("machine") << true;
    }
    void scopes() {
        QFETCH(bool, machineScope);
        WindowsInstallPlan plan = validPlan();
        plan.machineScope = machineScope;
        const QString script = WindowsUpdateCommand::script(plan);
        const QStringList lines = script.split(u"\r\n"_s);
        // Counts whole lines, so a marker must stand alone on its line without indentation.
        // Exactly one of each lets the text between them be found without doubt.
        QCOMPARE(lines.count(QString::fromLatin1(WindowsUpdateCommand::kSignatureLookupBegin)), 1);
        QCOMPARE(lines.count(QString::fromLatin1(WindowsUpdateCommand::kSignatureLookupEnd)), 1);
        const qsizetype begin = lines.indexOf(QString::fromLatin1(WindowsUpdateCommand::kSignatureLookupBegin));
        QVERIFY(lines.at(begin + 1).startsWith(u"function Get-InstallerSignature"_s));
        QVERIFY(begin < lines.indexOf(QString::fromLatin1(WindowsUpdateCommand::kSignatureLookupEnd)));

        const qsizetype treeBegin = lines.indexOf(QString::fromLatin1(WindowsUpdateCommand::kInstallerTreeBegin));
        const qsizetype treeEnd = lines.indexOf(QString::fromLatin1(WindowsUpdateCommand::kInstallerTreeEnd));
        // RunAs is the Start-Process verb that asks Windows for elevation, so a user-scope script
        // must not hold it at all.
        QCOMPARE(script.count(u" -Verb RunAs"_s), machineScope ? 2 : 0);
        if (machineScope) {
            QCOMPARE(treeBegin, -1);
            QCOMPARE(treeEnd, -1);
            QVERIFY(!script.contains(u"New-InstallerTree"_s));
            QVERIFY(lines.contains(u"            # machine scope: the elevated installer's own exit is awaited"_s));
            QVERIFY(script.contains(u"$outcome = 'elevation-declined'"_s));
        } else {
            QCOMPARE(lines.count(QString::fromLatin1(WindowsUpdateCommand::kInstallerTreeBegin)), 1);
            QCOMPARE(lines.count(QString::fromLatin1(WindowsUpdateCommand::kInstallerTreeEnd)), 1);
            QVERIFY(lines.at(treeBegin + 1).startsWith(u"function New-InstallerTree"_s));
            QVERIFY(treeBegin < treeEnd);
            // Defined after the result writer and called before the first installer start.
            const qsizetype saveResult = lines.indexOf(u"function Save-Result([string]$phase) {"_s);
            // The test for >= 0 is needed: a missing function gives -1, which would also be less
            // than treeBegin and pass unnoticed.
            QVERIFY(saveResult >= 0 && saveResult < treeBegin);
            // The twelve leading spaces make this the indented call; the definition starts its
            // line with "function" and cannot match.
            QVERIFY(lines.contains(u"            New-InstallerTree"_s));
            QVERIFY(!script.contains(u"elevation-declined"_s));
        }
        // Lines joined with CR LF, no bare line feed, and no break after the last line.
        QVERIFY(!script.endsWith(u"\r\n"_s));
        // Each CR LF holds one line feed, so the two counts are equal only if no line feed stands
        // without its carriage return.
        QCOMPARE(script.count(u'\n'), script.count(u"\r\n"_s));
        // Makes PowerShell treat errors that would otherwise be reported and passed over as
        // terminating. As the first line it covers all statements after it.
        QVERIFY(script.startsWith(u"$ErrorActionPreference = 'Stop'\r\n"_s));
    }

    // Every text of the plan reaches the script only as base64 inside a call of D, and comes
    // back unchanged: nothing of it stands in the text as code.
    void valuesOnlyAsData_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << u"C:\\it's \"here\"\\a.exe"_s;
        QTest::newRow("typographic quote") << u"C:\\it\u2019s\\a.exe"_s;
        QTest::newRow("subexpression") << u"C:\\$(Remove-Item C:\\ -Recurse)\\a.exe"_s;
        QTest::newRow("variable") << u"C:\\$env:TEMP\\a.exe"_s;
        QTest::newRow("backticks") << u"C:\\`$x`\\a.exe"_s;
        // Pasted into a single-quoted literal as it is, the apostrophe would close the literal and
        // the rest would run as a statement.
        QTest::newRow("statement separator") << u"C:\\a.exe'; Stop-Computer; '"_s;
        QTest::newRow("non-ASCII") << u"C:\\Users\\Zoë\\Прогр\\a.exe"_s;
    }
    void valuesOnlyAsData() {
        QFETCH(QString, value);
        WindowsInstallPlan plan = validPlan();
        plan.installerPath = value;
        // A different ending for each field lets the checks below tell them apart. With equal
        // values, one field that arrived would hide the loss of the others.
        plan.installDir = value + u"dir"_s;
        plan.relaunchPath = value + u"exe"_s;
        plan.resultPath = value + u"json"_s;
        plan.version = value + u"v"_s;
        plan.publisherSubject = value + u"subject"_s;
        const QString script = WindowsUpdateCommand::script(plan);
        // validate() does not refuse quotes, dollar signs or backticks, so keeping them out of the
        // code rests on the encoding alone.
        QVERIFY(!script.isEmpty());
        const QStringList values = decodedData(script);
        for (const QString &expected : {plan.installerPath, plan.installDir, plan.relaunchPath, plan.resultPath,
                                        plan.version, plan.publisherSubject}) {
            QVERIFY2(values.contains(expected), qPrintable(expected));
            QVERIFY2(!script.contains(expected), qPrintable(expected));
        }
        // Anchored at both ends: after the one D call nothing may follow on the line, and the
        // literal may hold base64 characters only.
        const QRegularExpression dataOnly(u"^\\$\\w+ = \\(D '[A-Za-z0-9+/=]*'\\)$"_s);
        for (const QString &variable : {u"installer"_s, u"installDir"_s, u"exe"_s, u"resultPath"_s, u"version"_s,
                                        u"expected"_s, u"publisherSubject"_s})
            QVERIFY2(dataOnly.match(assignment(script, variable)).hasMatch(), qPrintable(variable));
    }

    // Compares with literals written out here and not with decodedData(), so a matching mistake in
    // encoding and decoding could not go unnoticed.
    void dataIsBase64OfUtf8() {
        WindowsInstallPlan plan = validPlan();
        plan.version = u"it's"_s;
        plan.installerPath = u"C:\\Users\\Zoë\\$(x) `y`\\app.exe"_s;
        const QString script = WindowsUpdateCommand::script(plan);
        QCOMPARE(assignment(script, u"version"_s), u"$version = (D 'aXQncw==')"_s);
        // The path has 29 characters but 30 bytes, since ë takes two in UTF-8. 30 bytes make 40
        // base64 characters without padding; the 4 bytes of the version above need two padding
        // signs.
        QCOMPARE(assignment(script, u"installer"_s), u"$installer = (D 'QzpcVXNlcnNcWm/Dq1wkKHgpIGB5YFxhcHAuZXhl')"_s);
    }

    // Forward slashes become backslashes, the digest lower case, the thumbprints upper case
    // and joined; the numbers enter as decimals.
    void inputsAsTheHelperUsesThem() {
        WindowsInstallPlan plan = validPlan();
        plan.installerPath = u"C:/Downloads/setup.exe"_s;
        plan.sha256 = QByteArray(32, 'A') + QByteArray(32, 'b');
        plan.publisherThumbprints = {QString(40, u'a'), QString(40, u'B')};
        // The numbers differ from each other and from those in validPlan(), so a wait passed to
        // the wrong call would show up below.
        plan.pid = 9001;
        plan.exitWaitMs = 1234;
        plan.installerWaitMs = 5678;
        plan.recoveryWaitMs = 9012;
        plan.settleMs = 345;
        const QString script = WindowsUpdateCommand::script(plan);
        const QStringList values = decodedData(script);
        QVERIFY(values.contains(u"C:\\Downloads\\setup.exe"_s));
        QVERIFY(values.contains(QString(32, u'a') + QString(32, u'b')));
        // A comma can join the list because a checked thumbprint holds hex digits only; the script
        // splits it at the comma again.
        QVERIFY(values.contains(QString(40, u'A') + u',' + QString(40, u'B')));
        // The space after the number, like the closing bracket in the next check, ends it, so
        // 90010 would not pass for 9001.
        QVERIFY(script.contains(u"Get-Process -Id 9001 "_s));
        QVERIFY(script.contains(u".WaitForExit(1234)"_s));
        QVERIFY(script.contains(u"Wait-Installer $process 5678 'installer'"_s));
        QVERIFY(script.contains(u"Wait-Installer $recovery 9012 'recovery'"_s));
        QVERIFY(script.contains(u"Start-Sleep -Milliseconds 345\r\n"_s));
    }

    void noThumbprintsGiveAnEmptyList() {
        const QString script = WindowsUpdateCommand::script(validPlan());
        QVERIFY(decodedData(script).contains(QString()));
        // Split on an empty text gives one empty string, not an empty array. The check reaches
        // only as far as the Split call and leaves the rest of the line open.
        QVERIFY(assignment(script, u"publisherThumbprints"_s).startsWith(u"$publisherThumbprints = @((D '').Split(',')"_s));
    }

    // Every outcome and phase the result record can carry is written somewhere in the script.
    void recordWords() {
        const QString user = WindowsUpdateCommand::script(validPlan());
        WindowsInstallPlan plan = validPlan();
        plan.machineScope = true;
        const QString machine = WindowsUpdateCommand::script(plan);
        for (const QString &phase : {u"waiting"_s, u"verifying"_s, u"started"_s, u"done"_s})
            QVERIFY2(user.contains(u"Save-Result '"_s + phase + u'\''), qPrintable(phase));
        // Looks for literal assignments in the user-scope script. The declined elevation is looked
        // for in the machine-scope script, the only one of the two that holds it.
        for (const QString &outcome : {u"installed"_s, u"not-installed"_s, u"partial-install"_s,
                                       u"installer-changed"_s, u"signature-invalid"_s, u"app-still-running"_s,
                                       u"installer-not-started"_s})
            QVERIFY2(user.contains(u"$outcome = '"_s + outcome + u'\''), qPrintable(outcome));
        QVERIFY(machine.contains(u"$outcome = 'elevation-declined'"_s));
        // The two timeouts: the phase followed by "-timeout".
        QVERIFY(user.contains(u"$script:outcome = $phase + '-timeout'"_s));
        // The line break and eight spaces tie each name to the start of a record line, so an
        // assignment such as "$version = " does not count.
        for (const QString &field : {u"version"_s, u"phase"_s, u"outcome"_s, u"attempts"_s, u"helperPid"_s,
                                     u"exePresent"_s, u"note"_s, u"at"_s})
            QVERIFY2(user.contains(u"\r\n        "_s + field + u" = "_s), qPrintable(field));
    }

    void installerNeverLaunches_data() {
        QTest::addColumn<bool>("machineScope");
        QTest::newRow("user") << false;
        QTest::newRow("machine") << true;
    }
    void installerNeverLaunches() {
        QFETCH(bool, machineScope);
        WindowsInstallPlan plan = validPlan();
        plan.machineScope = machineScope;
        WindowsUpdateInstaller installer(plan);
        QVERIFY(!installer.canAutoInstall());
        // Consent follows from the plan's scope alone and is reported even where the installer
        // cannot launch.
        QCOMPARE(installer.needsUserConsent(), machineScope);
        QString error;
        QVERIFY(!installer.launch(plan.installerPath, plan.version, plan.sha256, &error));
        // This text is the answer of a build for another system, so the expectation holds only
        // where the test is not built for Windows.
        QCOMPARE(error, u"self-install is only available on Windows"_s);
        // The error pointer is optional: with null the launch is refused in the same way, just
        // without a text.
        QVERIFY(!installer.launch(plan.installerPath, plan.version, plan.sha256, nullptr));
    }
};

QTEST_GUILESS_MAIN(TestWindowsUpdateCommand)
#include "tst_WindowsUpdateCommand.moc"
