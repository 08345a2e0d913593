// The macOS install helper: the plan check, the arguments and environment, and the fixed shell
// script, parsed by dash, clean under shellcheck and run by dash against stand-ins of the image,
// signing and opening tools, with paths that hold quotes, command substitutions, separators and
// line breaks. The digest is computed by the real shasum.
#include "core/update/MacOsUpdateCommand.h"
#include "core/update/MacOsUpdateInstaller.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Stands in for hdiutil, codesign, spctl, ditto and open (it is linked under each name): records
// every call's arguments one file each, refuses when told to, and otherwise does the least the
// helper relies on.
const char *const StandIn = R"sh(#!/bin/sh
tool=${0##*/}
count=$(ls "$STANDIN_LOG" | wc -l)
call=$(printf '%s/%03d' "$STANDIN_LOG" "$count")
mkdir "$call"
printf '%s' "$tool" >"$call/tool"
i=0
last=''
for arg in "$@"; do
    i=$((i + 1))
    printf '%s' "$arg" >"$call/$i"
    last=$arg
done
if [ "${STANDIN_REFUSE:-}" = "$tool" ]; then
    exit 1
fi
if [ -n "${STANDIN_REFUSE_LAST:-}" ] && [ "$last" = "$STANDIN_REFUSE_LAST" ]; then
    exit 1
fi
case "$tool" in
hdiutil)
    if [ "$1" = attach ]; then
        mountpoint=''
        previous=''
        for arg in "$@"; do
            if [ "$previous" = -mountpoint ]; then
                mountpoint=$arg
            fi
            previous=$arg
        done
        cp -R "$STANDIN_PAYLOAD"/. "$mountpoint"/ || exit 1
    elif [ "$1" = detach ]; then
        rm -rf -- "$2" && mkdir -- "$2"
    fi
    ;;
ditto)
    cp -R -- "$1" "$2" || exit 1
    ;;
esac
exit 0
)sh";

// Every name becomes a link to the one script above, which tells from $0 which tool it plays.
// shasum is left out on purpose of the digest check, which needs the real one. A further macOS
// tool used by the helper has to be added here before its calls can be recorded.
const QStringList StandInTools = {u"hdiutil"_s, u"codesign"_s, u"spctl"_s, u"ditto"_s, u"open"_s};

// Passes every check as it stands, so a row that changes one field tests that field alone. The
// helper is not run with these paths; hostilePaths() borrows just the first three arguments made
// from it.
MacOsInstallPlan validPlan() {
    MacOsInstallPlan plan;
    plan.dmgPath = u"/Users/user/Library/Application Support/RururarEzov/updates/RururarEzov-update-0123456789abcdef.dmg"_s;
    plan.appBundlePath = u"/Applications/RururarEzov.app"_s;
    plan.resultPath = u"/Users/user/Library/Application Support/RururarEzov/updates/last-install.json"_s;
    plan.version = u"6.4.0-beta.2+b7"_s;
    plan.sha256 = QByteArray(64, 'a');
    plan.pid = 4242;
    plan.updaterEnabled = true;
    plan.exitWaitMs = 120000;
    plan.settleMs = 2000;
    return plan;
}

// One recorded run of a tool; the arguments leave out the tool's own name, so index 0 is what the
// script saw as $1.
struct Call {
    QString tool;
    QStringList arguments;
};

// False also when fewer bytes were taken than given; an existing file is emptied first.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A missing file reads as empty, the same as an empty one. Comparisons with "old" or "new" fail in
// both cases.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bundle whose only content says which one it is.
bool makeBundle(const QString &path, const QByteArray &which) {
    return QDir().mkpath(path + u"/Contents"_s) && writeFile(path + u"/Contents/which"_s, which);
}

// A folder with the stand-in tools, a log of their calls, a folder the helper runs in, the
// installed bundle, its image and what the mounted image holds.
class World {
public:
    // Removes the whole tree when the World goes out of scope, so each row starts from nothing.
    QTemporaryDir root;
    QString folder;      // holds the bundle, the image and the result record
    QString bundleName;
    QString bundle;
    QString image;
    QString result;
    // The content is free to choose, since the hdiutil link copies the payload folder and does not
    // read the image. Just the digest in plan() depends on it.
    QByteArray imageBytes = "disk image bytes\n";
    // Filled by setUp() and used by run(); failures() adds its refusal settings in between.
    QProcessEnvironment environment;
    // Stays -1 until a shell has ended normally.
    int exitCode = -1;

    // The name goes into the folder, the bundle and the image, so a hostile text turns up in every
    // path the helper is given. With "-rf" the bundle is <root>/-rf/-rf.app. Returns false at the
    // first step that fails, and the World is then not usable.
    bool setUp(const QString &name) {
        if (!root.isValid())
            return false;
        folder = root.filePath(name);
        bundleName = name + u".app"_s;
        bundle = folder + u'/' + bundleName;
        image = folder + u'/' + name + u".dmg"_s;
        result = folder + u"/last-install.json"_s;
        QDir dir(root.path());
        if (!dir.mkpath(u"bin"_s) || !dir.mkpath(u"log"_s) || !dir.mkpath(u"cwd"_s) || !dir.mkpath(u"payload"_s))
            return false;
        const QString standIn = root.filePath(u"bin/standin"_s);
        // The execute permission is needed because the helper starts the script through its links
        // as if it were the tool itself.
        if (!writeFile(standIn, StandIn)
            || !QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        for (const QString &tool : StandInTools)
            if (!QFile::link(standIn, root.filePath(u"bin/"_s + tool)))
                return false;
        // The order counts: the folder does not exist until makeBundle() creates it on the way to
        // Contents, and writeFile() does not make folders for the image.
        if (!makeBundle(bundle, "old") || !writeFile(image, imageBytes))
            return false;
        // The mounted bundle has the same name as the installed one but says "new", which is how
        // installedWhich() tells whether the swap took place.
        if (!makeBundle(payload(bundleName), "new"))
            return false;
        environment = MacOsUpdateCommand::sanitizedEnvironment(QProcessEnvironment::systemEnvironment());
        // Has to come after sanitizedEnvironment(), which sets PATH to the system folders. The
        // linked tools come first and so hide real ones of the same name, while shasum and the
        // ordinary commands are found in the folders behind them.
        environment.insert(u"PATH"_s, root.filePath(u"bin"_s) + u":/usr/bin:/bin"_s);
        // The STANDIN variables are added after the clean-up too, because it keeps a short list of
        // names and would drop them.
        environment.insert(u"STANDIN_LOG"_s, root.filePath(u"log"_s));
        environment.insert(u"STANDIN_PAYLOAD"_s, root.filePath(u"payload"_s));
        return true;
    }

    QString payload(const QString &entry) const { return root.filePath(u"payload/"_s + entry); }

    // Process id and times keep the defaults of the plan. The digest is that of the image as
    // written, so the helper gets past its check unless a test changes one of the two.
    MacOsInstallPlan plan() const {
        MacOsInstallPlan plan;
        plan.dmgPath = image;
        plan.appBundlePath = bundle;
        plan.resultPath = result;
        plan.version = u"6.4.0"_s;
        plan.sha256 = QCryptographicHash::hash(imageBytes, QCryptographicHash::Sha256).toHex();
        plan.updaterEnabled = true;
        return plan;
    }

    // Runs the shell with the given arguments ("-c", the script, its name, the parameters).
    bool run(const QStringList &arguments) {
        QProcess shell;
        shell.setProcessEnvironment(environment);
        // A command such as "touch pwned" that escaped from a path would write here, in a folder
        // that is otherwise empty.
        shell.setWorkingDirectory(root.filePath(u"cwd"_s));
        // What the helper prints goes straight to the test's own output, where it helps to explain
        // a failed row.
        shell.setProcessChannelMode(QProcess::ForwardedChannels);
        // The arguments go to dash as a list, with no other shell in between that could split or
        // expand them.
        shell.start(u"dash"_s, arguments);
        // False when dash could not be started, ran past two minutes or was killed; exitCode then
        // keeps its former value.
        if (!shell.waitForFinished(120000) || shell.exitStatus() != QProcess::NormalExit)
            return false;
        exitCode = shell.exitCode();
        return true;
    }

    // Rebuilds the calls from the log, in which every argument has a file of its own. Line breaks,
    // spaces and empty arguments therefore come back just as the tool received them.
    QList<Call> calls() const {
        QList<Call> calls;
        QDir log(root.filePath(u"log"_s));
        // The folders are numbered 000, 001 and so on, so sorting by name gives the order of the
        // calls.
        for (const QString &entry : log.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            Call call;
            call.tool = QString::fromUtf8(readFile(log.filePath(entry + u"/tool"_s)));
            // Arguments count from 1, and the first number without a file ends the list.
            for (int i = 1; QFile::exists(log.filePath(entry + u'/' + QString::number(i))); ++i)
                call.arguments.append(QString::fromUtf8(readFile(log.filePath(entry + u'/' + QString::number(i)))));
            calls.append(call);
        }
        return calls;
    }

    // Empty when the bundle is gone, so a swap that stopped halfway matches neither "old" nor
    // "new".
    QByteArray installedWhich() const { return readFile(bundle + u"/Contents/which"_s); }

    // A missing or broken record gives an empty object, whose values read as empty strings and
    // fail the comparisons.
    QJsonObject record() const { return QJsonDocument::fromJson(readFile(result)).object(); }

    // What the folder of the bundle holds besides it, its image and the record: staging copies,
    // backups, work folders.
    QStringList leftovers() const {
        // Hidden entries have to be listed, because the staging copy has a name that starts with a
        // dot.
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(bundleName);
        names.removeAll(QFileInfo(image).fileName());
        names.removeAll(u"last-install.json"_s);
        return names;
    }

    // Files a command hidden in a path would have made: anywhere under the root, and the folder
    // the helper ran in.
    QStringList strayFiles() const {
        QStringList found;
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().endsWith(u"/pwned"_s))
                found.append(it.filePath());
        // In the working folder any entry counts, whatever its name, since the helper has no
        // business writing there.
        found += QDir(root.filePath(u"cwd"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        return found;
    }
};

} // namespace

// Lets a whole plan travel through a test data column. It has to stand outside the unnamed
// namespace, as it specialises a Qt template.
Q_DECLARE_METATYPE(MacOsInstallPlan)

class TestMacOsUpdateCommand : public QObject {
    Q_OBJECT

private slots:
    // When one of these checks fails, Qt Test skips all the tests of the class, so a missing
    // program shows as one clear message and not as many odd failures.
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(u"dash"_s).isEmpty(), "dash is missing (Debian package dash)");
        QVERIFY2(!QStandardPaths::findExecutable(u"shellcheck"_s).isEmpty(),
                 "shellcheck is missing (Debian package shellcheck)");
        QVERIFY2(!QStandardPaths::findExecutable(u"shasum"_s).isEmpty(), "shasum is missing (Debian package perl)");
    }

    // An empty reason stands for a plan that is accepted. Rows that share a plan build on the
    // changes made before them, until validPlan() is assigned again.
    void validate_data() {
        QTest::addColumn<MacOsInstallPlan>("plan");
        QTest::addColumn<QString>("reason");
        QTest::newRow("valid") << validPlan() << QString();
        MacOsInstallPlan plan = validPlan();
        plan.dmgPath.clear();
        plan.version.clear();
        plan.sha256.clear();
        // Path, version and digest are all empty here; the path is the one reported, so it is
        // checked before the other two.
        QTest::newRow("as the application builds it") << plan << u"invalid DMG path"_s;
        // The path is still empty from the row above, yet the switch is what gets reported: it is
        // checked before anything else.
        plan.updaterEnabled = false;
        QTest::newRow("switch off") << plan << u"macOS updater platform switch is disabled"_s;
        const QList<std::pair<const char *, QString>> images = {
            {"capital extension", u"/tmp/update.DMG"_s},
            {"relative", u"tmp/update.dmg"_s},
            {"parent step", u"/tmp/../etc/update.dmg"_s},
            {"ends in a parent step", u"/tmp/x.dmg/.."_s},
            {"line feed", u"/tmp/a\nb.dmg"_s},
            {"delete character", u"/tmp/a\x7f.dmg"_s},
        };
        for (const auto &[name, path] : images) {
            // Starts afresh so that the path is the single thing wrong in the row.
            plan = validPlan();
            plan.dmgPath = path;
            QTest::newRow(name) << plan << u"invalid DMG path"_s;
        }
        plan = validPlan();
        // Printable characters that mean something to a shell are allowed, because the script
        // takes the path as a parameter and not as text of its own.
        plan.dmgPath = u"/tmp/it's \"$(x)\" `y`; z.dmg"_s;
        QTest::newRow("quotes and substitutions are data") << plan << QString();
        plan = validPlan();
        plan.appBundlePath = u"/Applications/RururarEzov"_s;
        QTest::newRow("bundle without .app") << plan << u"invalid application bundle path"_s;
        plan.appBundlePath = u"/Applications/../RururarEzov.app"_s;
        QTest::newRow("bundle with a parent step") << plan << u"invalid application bundle path"_s;
        plan = validPlan();
        plan.resultPath = u"/tmp/last-install.txt"_s;
        QTest::newRow("result not .json") << plan << u"invalid result path"_s;
        plan.resultPath = u"last-install.json"_s;
        QTest::newRow("relative result") << plan << u"invalid result path"_s;
        // The first entry has 6 + 123 = 129 characters, one too many; the row with 6 + 122 = 128
        // further down is accepted.
        const QList<std::pair<const char *, QString>> versions = {
            {"129 characters", u"1.0.0-"_s + QString(123, u'a')},
            {"space", u"6.4.0 beta"_s},
            {"quote", u"6.4.0\""_s},
            {"slash", u"6.4/0"_s},
            {"backslash", u"6.4\\0"_s},
            {"empty", QString()},
        };
        for (const auto &[name, version] : versions) {
            plan = validPlan();
            plan.version = version;
            QTest::newRow(name) << plan << u"invalid version"_s;
        }
        plan = validPlan();
        plan.version = u"6.4.0-bêta"_s;
        // Letters in a version are not limited to ASCII.
        QTest::newRow("non-ASCII letter") << plan << QString();
        plan.version = u"1.0.0-"_s + QString(122, u'a');
        QTest::newRow("128 characters") << plan << QString();
        plan = validPlan();
        // Stricter than the download, which takes a digest in capitals: the plan wants 64
        // lower-case digits.
        plan.sha256 = QByteArray(64, 'A');
        QTest::newRow("upper-case digest") << plan << u"invalid SHA-256"_s;
        plan.sha256 = QByteArray(63, 'a');
        QTest::newRow("63 digits") << plan << u"invalid SHA-256"_s;
        plan = validPlan();
        plan.pid = 0;
        // Zero is valid and means that there is no process to wait for; negative numbers are
        // refused.
        QTest::newRow("no process to wait for") << plan << QString();
        plan.pid = -1;
        QTest::newRow("negative process id") << plan << u"invalid process timing"_s;
        plan = validPlan();
        plan.exitWaitMs = 600001;
        QTest::newRow("exit wait too long") << plan << u"invalid process timing"_s;
        // The bound itself is allowed: 600000 passes and 600001 does not.
        plan.exitWaitMs = 600000;
        QTest::newRow("longest exit wait") << plan << QString();
        plan = validPlan();
        plan.settleMs = 10001;
        QTest::newRow("settle too long") << plan << u"invalid process timing"_s;
    }
    void validate() {
        QFETCH(MacOsInstallPlan, plan);
        QFETCH(QString, reason);
        QCOMPARE(MacOsUpdateCommand::validate(plan), reason);
        // A refused plan gives neither a script nor arguments, so a caller that skipped validate()
        // would have nothing to run.
        QCOMPARE(MacOsUpdateCommand::script(plan).isEmpty(), !reason.isEmpty());
        QCOMPARE(MacOsUpdateCommand::arguments(plan).isEmpty(), !reason.isEmpty());
    }

    void arguments() {
        const MacOsInstallPlan plan = validPlan();
        const QStringList arguments = MacOsUpdateCommand::arguments(plan);
        // After -c and the script text, the shell takes the next argument as $0 and the remaining
        // eight as $1 to $8: image, bundle, record, version, digest, process id, exit wait and
        // settle time. The script reads them by position, so a change of order has to be made on
        // both sides.
        QCOMPARE(arguments, (QStringList{u"-c"_s, MacOsUpdateCommand::script(plan), u"rururarezov-update"_s,
                                         plan.dmgPath, plan.appBundlePath, plan.resultPath, plan.version,
                                         QString(64, u'a'), u"4242"_s, u"120000"_s, u"2000"_s}));
        // One fixed text: no value of the plan is in it.
        MacOsInstallPlan other = plan;
        other.dmgPath = u"/Volumes/$(elsewhere).dmg"_s;
        other.version = u"7.0.0"_s;
        // Equal texts for different plans show that values reach the script as parameters alone,
        // which is what keeps a path from being read as code.
        QCOMPARE(MacOsUpdateCommand::script(other), MacOsUpdateCommand::script(plan));
        QVERIFY(MacOsUpdateCommand::script(plan).startsWith(u"#!/bin/sh\n"_s));
    }

    // The kept lists are written in sorted order, since the test sorts its result; capitals come
    // before the underscore. A given PATH is replaced and not extended, and the DYLD variables are
    // dropped.
    void sanitizedEnvironment_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("all") << QStringList{u"HOME=/Users/u"_s, u"LANG=de_DE.UTF-8"_s, u"USER=u"_s, u"LOGNAME=u"_s,
                                            u"__CF_USER_TEXT_ENCODING=0x1F5:0:0"_s, u"PATH=/opt/evil/bin"_s,
                                            u"DYLD_INSERT_LIBRARIES=/tmp/x.dylib"_s}
                             << QStringList{u"HOME=/Users/u"_s, u"LANG=de_DE.UTF-8"_s, u"LOGNAME=u"_s,
                                            u"PATH=/usr/bin:/bin:/usr/sbin:/sbin"_s, u"USER=u"_s,
                                            u"__CF_USER_TEXT_ENCODING=0x1F5:0:0"_s};
        // A variable that was not given is not made up: LANG stays absent, while PATH is set in
        // every case.
        QTest::newRow("without LANG") << QStringList{u"HOME=/Users/u"_s, u"DYLD_LIBRARY_PATH=/tmp"_s, u"SHELL=/bin/zsh"_s}
                                      << QStringList{u"HOME=/Users/u"_s, u"PATH=/usr/bin:/bin:/usr/sbin:/sbin"_s};
        QTest::newRow("empty") << QStringList() << QStringList{u"PATH=/usr/bin:/bin:/usr/sbin:/sbin"_s};
    }
    void sanitizedEnvironment() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, kept);
        QProcessEnvironment environment;
        // Splits at the first equals sign, so a value that holds another one stays whole.
        for (const QString &entry : given)
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        QStringList result = MacOsUpdateCommand::sanitizedEnvironment(environment).toStringList();
        result.sort();
        QCOMPARE(result, kept);
    }

    void installerNeverLaunches() {
        MacOsUpdateInstaller installer(validPlan());
        QVERIFY(!installer.canAutoInstall());
        QVERIFY(!installer.needsUserConsent());
        QString error;
        QVERIFY(!installer.launch(u"/tmp/a.dmg"_s, u"6.4.0"_s, QByteArray(64, 'a'), &error));
        QCOMPARE(error, u"macOS updates can only be installed on macOS"_s);
        // The caller may pass no place for the error text; the refusal then shows in the return
        // value alone.
        QVERIFY(!installer.launch(u"/tmp/a.dmg"_s, u"6.4.0"_s, QByteArray(64, 'a'), nullptr));
    }

    void scriptParsesAndIsClean() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"helper.sh"_s);
        QVERIFY(writeFile(path, MacOsUpdateCommand::script(validPlan()).toUtf8()));
        QProcess dash;
        // With -n dash reads the whole script and reports syntax errors but runs none of it.
        dash.start(u"dash"_s, {u"-n"_s, path});
        QVERIFY(dash.waitForFinished(60000));
        QCOMPARE(dash.readAllStandardError(), QByteArray());
        QCOMPARE(dash.exitCode(), 0);
        QProcess shellcheck;
        // Style is the lowest severity, so the mildest remark is printed too and fails the
        // comparison with an empty output.
        shellcheck.start(u"shellcheck"_s, {u"--shell=sh"_s, u"--severity=style"_s, path});
        QVERIFY(shellcheck.waitForFinished(60000));
        QCOMPARE(shellcheck.readAllStandardOutput(), QByteArray());
        QCOMPARE(shellcheck.exitCode(), 0);
    }

    // The helper installs under paths that hold what a shell would otherwise read as code: the
    // tools see each path as given and nothing else runs.
    void hostilePaths_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << u"it's \"here\""_s;
        // The file name is relative, so if the substitution ran, the file would appear in the
        // helper's working folder, where strayFiles() looks.
        QTest::newRow("command substitution") << u"$(touch pwned)"_s;
        QTest::newRow("backquotes") << u"`touch pwned`"_s;
        QTest::newRow("separators") << u"a; touch pwned & b | c"_s;
        // An expansion without quotes would drop the outer spaces and split the name at the inner
        // ones.
        QTest::newRow("spaces") << u"  two  spaces "_s;
        QTest::newRow("non-ASCII") << u"Zoë Прогр 😀"_s;
        // Ends in a backslash and the letter n, not in a line break: the echo of dash would turn
        // the two into one, which would spoil a path printed that way.
        QTest::newRow("globs and variables") << u"* ? [a] $HOME ${IFS} \\n"_s;
        // The full paths start with a slash, so the dash matters where the helper takes the last
        // part of a path by itself.
        QTest::newRow("leading dash") << u"-rf"_s;
        QTest::newRow("line feed") << u"line\nbreak $(touch pwned)"_s;
    }
    void hostilePaths() {
        QFETCH(QString, name);
        World world;
        QVERIFY(world.setUp(name));
        const MacOsInstallPlan plan = world.plan();
        QStringList arguments = MacOsUpdateCommand::arguments(plan);
        if (name.contains(u'\n')) {
            // The plan check refuses a line break in a path; the script, given one anyway, still
            // treats it as data.
            QCOMPARE(MacOsUpdateCommand::validate(plan), u"invalid DMG path"_s);
            MacOsInstallPlan valid = validPlan();
            // arguments() gives an empty list for the refused plan. The first three entries, -c,
            // the script and its name, are therefore taken from a valid plan and the eight
            // parameters are added by hand, with zeros for process id and times.
            arguments = MacOsUpdateCommand::arguments(valid);
            arguments = arguments.mid(0, 3) + QStringList{plan.dmgPath, plan.appBundlePath, plan.resultPath,
                                                          plan.version, QString::fromLatin1(plan.sha256),
                                                          u"0"_s, u"0"_s, u"0"_s};
        }
        // Three entries for the shell and eight parameters. An empty list from a plan refused by
        // mistake stops here, before dash is started without a script.
        QCOMPARE(arguments.size(), 11);
        QVERIFY(world.run(arguments));
        QCOMPARE(world.exitCode, 0);
        QCOMPARE(world.installedWhich(), QByteArray("new"));
        QCOMPARE(world.strayFiles(), QStringList());
        QCOMPARE(world.leftovers(), QStringList());

        const QJsonObject record = world.record();
        QCOMPARE(record.value(u"outcome"_s).toString(), u"installed"_s);
        QCOMPARE(record.value(u"phase"_s).toString(), u"done"_s);
        QCOMPARE(record.value(u"version"_s).toString(), u"6.4.0"_s);
        QVERIFY(!record.contains(u"note"_s));
        // The time is written in UTC to the second, in the form 2000-01-31T23:59:59Z.
        QVERIFY(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"_s)
                    .match(record.value(u"at"_s).toString()).hasMatch());

        const QList<Call> calls = world.calls();
        QStringList tools;
        for (const Call &call : calls)
            tools.append(call.tool);
        // The order is the point: the image is verified before it is mounted, the mounted bundle
        // before it is copied, the copy before the swap, and the installed bundle once more after
        // it. The application is opened last, when the image has been detached.
        QCOMPARE(tools, (QStringList{u"codesign"_s, u"hdiutil"_s, u"codesign"_s, u"spctl"_s, u"ditto"_s,
                                     u"codesign"_s, u"spctl"_s, u"codesign"_s, u"hdiutil"_s, u"open"_s}));
        // The image is verified and mounted as the private copy in a work folder beside the record.
        const QString copy = calls.at(0).arguments.last();
        QCOMPARE(calls.at(0).arguments, (QStringList{u"--verify"_s, u"--strict"_s, copy}));
        QVERIFY2(copy.startsWith(world.result + u".work."_s) && copy.endsWith(u"/package.dmg"_s), qPrintable(copy));
        const QString mount = QFileInfo(copy).path() + u"/mount"_s;
        QCOMPARE(calls.at(1).arguments, (QStringList{u"attach"_s, u"-nobrowse"_s, u"-readonly"_s, u"-noautoopen"_s,
                                                      u"-mountpoint"_s, mount, copy}));
        const QString mounted = mount + u'/' + world.bundleName;
        QCOMPARE(calls.at(2).arguments, (QStringList{u"--verify"_s, u"--deep"_s, u"--strict"_s, mounted}));
        QCOMPARE(calls.at(3).arguments,
                 (QStringList{u"--assess"_s, u"--type"_s, u"execute"_s, u"--verbose=2"_s, mounted}));
        // Staged beside the installed bundle under a hidden name.
        const QString staging = calls.at(4).arguments.at(1);
        QCOMPARE(calls.at(4).arguments.at(0), mounted);
        QVERIFY2(staging.startsWith(world.folder + u"/."_s + world.bundleName + u".staging."_s), qPrintable(staging));
        QCOMPARE(calls.at(5).arguments.last(), staging);
        QCOMPARE(calls.at(6).arguments.last(), staging);
        // This call looks at the final place and not at the staging copy; failures() refuses it to
        // provoke the way back.
        QCOMPARE(calls.at(7).arguments, (QStringList{u"--verify"_s, u"--deep"_s, u"--strict"_s, world.bundle}));
        // Just the first two arguments are fixed; further options after the mount folder are left
        // open.
        QCOMPARE(calls.at(8).arguments.mid(0, 2), (QStringList{u"detach"_s, mount}));
        QCOMPARE(calls.at(9).arguments, QStringList{world.bundle});
    }

    // Each failure records its outcome, leaves the installed bundle as it was, cleans up and
    // opens nothing.
    void failures_data() {
        // Refusing a tool makes all of its calls exit with 1, though they are still logged first.
        // The final check cannot be refused that way, as codesign would then fail on the image
        // already; it has a column of its own.
        QTest::addColumn<QString>("refuseTool");
        QTest::addColumn<bool>("refuseFinalCheck");
        QTest::addColumn<QStringList>("payload");   // bundle names in the mounted image
        QTest::addColumn<bool>("wrongDigest");
        QTest::addColumn<QString>("outcome");
        const QStringList good{u"RururarEzov.app"_s};
        QTest::newRow("digest differs") << QString() << false << good << true << u"installer-changed"_s;
        QTest::newRow("image not mountable") << u"hdiutil"_s << false << good << false << u"mount-failed"_s;
        // The first spctl call is for the mounted bundle, so this row ends before anything is
        // copied.
        QTest::newRow("assessment refused") << u"spctl"_s << false << good << false << u"signature-invalid"_s;
        QTest::newRow("two bundles") << QString() << false
                                     << QStringList{u"RururarEzov.app"_s, u"Other.app"_s} << false
                                     << u"payload-invalid"_s;
        // The helper has to count names with a leading dot too, which a plain * in a shell does
        // not match.
        QTest::newRow("hidden second bundle") << QString() << false
                                              << QStringList{u"RururarEzov.app"_s, u".Hidden.app"_s} << false
                                              << u"payload-invalid"_s;
        QTest::newRow("bundle of another name") << QString() << false << QStringList{u"Other.app"_s} << false
                                                << u"payload-invalid"_s;
        QTest::newRow("no bundle") << QString() << false << QStringList() << false << u"payload-invalid"_s;
        QTest::newRow("copy fails") << u"ditto"_s << false << good << false << u"copy-failed"_s;
        // After the swap: the previous bundle is put back.
        QTest::newRow("final check refused") << QString() << true << good << false << u"signature-invalid"_s;
    }
    void failures() {
        QFETCH(QString, refuseTool);
        QFETCH(bool, refuseFinalCheck);
        QFETCH(QStringList, payload);
        QFETCH(bool, wrongDigest);
        QFETCH(QString, outcome);
        World world;
        QVERIFY(world.setUp(u"RururarEzov"_s));
        // setUp() has put a matching bundle into the payload. It goes first, so that the image
        // holds exactly what the row lists, or nothing at all in the row without a bundle.
        QVERIFY(QDir(world.payload(world.bundleName)).removeRecursively());
        for (const QString &bundle : payload)
            QVERIFY(makeBundle(world.payload(bundle), "new"));
        MacOsInstallPlan plan = world.plan();
        // A well-formed digest of other bytes: the plan check accepts it, and the mismatch comes
        // to light when the script runs shasum.
        if (wrongDigest)
            plan.sha256 = QCryptographicHash::hash("other bytes", QCryptographicHash::Sha256).toHex();
        if (!refuseTool.isEmpty())
            world.environment.insert(u"STANDIN_REFUSE"_s, refuseTool);
        // Refuses by the last argument. The checks before the swap end in the path of the image
        // copy, the mounted bundle or the staging copy, so they pass, and the codesign call on the
        // installed path is the first to fail.
        if (refuseFinalCheck)
            world.environment.insert(u"STANDIN_REFUSE_LAST"_s, world.bundle);
        QVERIFY(world.run(MacOsUpdateCommand::arguments(plan)));
        QCOMPARE(world.exitCode, 1);
        QCOMPARE(world.record().value(u"outcome"_s).toString(), outcome);
        // The phase is "done" after a failure as well; success and failure differ in the outcome
        // and the exit code.
        QCOMPARE(world.record().value(u"phase"_s).toString(), u"done"_s);
        // In the row with the refused final check the new bundle was already in place, so "old"
        // here shows that the backup was moved back.
        QCOMPARE(world.installedWhich(), QByteArray("old"));
        QCOMPARE(world.leftovers(), QStringList());
        for (const Call &call : world.calls())
            QVERIFY(call.tool != u"open"_s);
    }

    // Before its work folder exists the helper gives up without a record: the application did
    // not exit in time, or the image or the bundle is missing.
    void givesUpWithoutRecord_data() {
        QTest::addColumn<bool>("applicationRunning");
        QTest::addColumn<bool>("imageMissing");
        QTest::newRow("application still running") << true << false;
        QTest::newRow("image missing") << false << true;
    }
    void givesUpWithoutRecord() {
        QFETCH(bool, applicationRunning);
        QFETCH(bool, imageMissing);
        World world;
        QVERIFY(world.setUp(u"RururarEzov"_s));
        MacOsInstallPlan plan = world.plan();
        // The process cannot end while it waits for the helper, so the helper has to use up its
        // whole exit wait. That wait, left at the plan's default, must be shorter than the two
        // minutes run() allows.
        if (applicationRunning)
            plan.pid = QCoreApplication::applicationPid();   // this test, which runs on
        // Removed after plan() took the path and the digest, so the plan is still valid and the
        // script itself has to notice the missing file.
        if (imageMissing)
            QVERIFY(QFile::remove(world.image));
        QVERIFY(world.run(MacOsUpdateCommand::arguments(plan)));
        QCOMPARE(world.exitCode, 1);
        QVERIFY(!QFile::exists(world.result));
        // Not even the signature of the image was looked at: the helper stopped before its first
        // tool call.
        QCOMPARE(world.calls().size(), 0);
        QCOMPARE(world.installedWhich(), QByteArray("old"));
        QCOMPARE(world.leftovers(), QStringList());
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestMacOsUpdateCommand)
#include "tst_MacOsUpdateCommand.moc"
