/*
 * Checks which locations the path functions return and which folders they create, working inside a
 * temporary tree that replaces the user's own data, configuration and home folders. Before each
 * test the XDG and HOME variables point at a fresh root, so a test can first see that a folder is
 * absent, then call the function, then look at the disk. Package lookup gets small folder layouts
 * built under that root. Failure to create a folder ends the process, so that case starts this
 * same executable again as a child, which main() recognises by an environment variable.
 */
#include "tool/paths/Paths.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// A child run of this executable that asks for a location it cannot create; see main().
constexpr char kFatalChildVariable[] = "RURU_PATHS_FATAL_CHILD";
} // namespace

class TestPaths : public QObject {
    Q_OBJECT

private:
    // Replaced by init(). Dropping the old object removes its folder tree, so nothing a test
    // created is left for the next one.
    std::unique_ptr<QTemporaryDir> m_root;

    // Keeps the permission bits and drops the file type: a folder with st_mode 040700 gives 0700.
    // The value -1 stands for a failed stat, so a missing folder can't match an expected mode.
    static int modeOf(const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }

    // Asked anew at each use because the root changes between tests. With the settings from init()
    // it is "data/ruruorg/ruruapp" under the root, without a trailing slash, which is why the
    // expected suffixes begin with one.
    QString dataBase() const {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }

private slots:
    void init() {
        m_root = std::make_unique<QTemporaryDir>();
        // A failed check here makes Qt Test skip the test function, so no test runs against a root
        // that could not be made.
        QVERIFY(m_root->isValid());
        // QStandardPaths reads the XDG variables on every call, so each test gets fresh bases.
        qputenv("XDG_DATA_HOME", (m_root->path() + u"/data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root->path() + u"/config"_s).toUtf8());
        // The documents location falls back to a folder under the home directory, so without this
        // the captures test would create folders in the real home.
        qputenv("HOME", (m_root->path() + u"/home"_s).toUtf8());
        // Both names become the last components of the data and configuration locations. The child
        // branch of main() sets the same pair, and the expected fatal message spells them out.
        QCoreApplication::setOrganizationName(u"ruruorg"_s);
        QCoreApplication::setApplicationName(u"ruruapp"_s);
    }

    void userDirectoriesAreCreatedOnce_data() {
        // Must match a key of the function table in the test. A const QHash returns an empty
        // std::function for an unknown key, and calling that throws.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("app local") << u"appLocal"_s << u"/"_s;
        QTest::newRow("avatars") << u"avatars"_s << u"/avatars/"_s;
        QTest::newRow("vcards") << u"vcards"_s << u"/vcards/"_s;
        QTest::newRow("codecs") << u"codecs"_s << u"/codecs/"_s;
        QTest::newRow("download") << u"download"_s << u"/files/"_s;
        QTest::newRow("logs") << u"logs"_s << u"/logs/"_s;
        QTest::newRow("user certificates") << u"certs"_s << u"/usr-crt/"_s;
        QTest::newRow("metrics") << u"metrics"_s << u"/metrics/"_s;
        QTest::newRow("tools") << u"tools"_s << u"/tools/"_s;
        QTest::newRow("plugins app") << u"plugins"_s << u"/plugins/app/"_s;
    }

    // Catches a wrong name, a missing creation or a second call that builds another text.
    void userDirectoriesAreCreatedOnce() {
        QFETCH(QString, which);
        QFETCH(QString, suffix);
        const QHash<QString, std::function<QString()>> functions{
            {u"appLocal"_s, &Paths::getAppLocalDirPath},
            {u"avatars"_s, &Paths::getAvatarsDirPath},
            {u"vcards"_s, &Paths::getVCardsPath},
            {u"codecs"_s, &Paths::getCodecsDirPath},
            {u"download"_s, &Paths::getDownloadDirPath},
            {u"logs"_s, &Paths::getLogsDirPath},
            {u"certs"_s, &Paths::getUserCertificatesDirPath},
            {u"metrics"_s, &Paths::getMetricsDirPath},
            {u"tools"_s, &Paths::getToolsDirPath},
            {u"plugins"_s, &Paths::getPluginsAppDirPath},
        };
        const QString expected = dataBase() + suffix;
        // Run before the first call, so the folder found afterwards can only come from the
        // function under test. The row for the bare data directory relies on this too, since
        // init() sets variables but creates nothing there.
        QVERIFY(!QFileInfo::exists(expected));
        const QString first = functions[which]();
        QCOMPARE(first, expected);
        QVERIFY(QFileInfo(expected).isDir());
        // The folder exists by now, so this takes the path where nothing has to be made. The loop
        // after it climbs from the folder to "data"; cleanPath() drops the trailing slash first,
        // because the path() of "logs/" would be "logs" again and not its parent. It ends when the
        // parent is the root itself, which no longer begins with the "data" prefix.
        QCOMPARE(functions[which](), first);
        // Private, and so is every folder made on the way there.
        for (QString folder = expected; folder.startsWith(m_root->path() + u"/data"_s);
             folder = QFileInfo(QDir::cleanPath(folder)).path())
            QVERIFY2(modeOf(folder) == 0700, qPrintable(folder));
    }

    // Missing folders are made owner-only; an existing one keeps its mode; a folder cannot
    // be made under a file.
    void makePrivateDirectory() {
        const QString existing = m_root->filePath(u"shared"_s);
        QVERIFY(QDir().mkdir(existing));
        // mkdir is subject to the umask, so the mode is set explicitly to 0750. It differs from
        // 0700 on purpose: a function that reset existing folders would show up in the comparison
        // below.
        QVERIFY(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ExeGroup));
        QVERIFY(Paths::makePrivateDirectory(existing + u"/a/b/"_s));
        QCOMPARE(modeOf(existing), 0750);
        // The folder in between is checked as well as the last one, since a chmod of only the
        // final folder would leave "a" with whatever the umask allows.
        QCOMPARE(modeOf(existing + u"/a"_s), 0700);
        QCOMPARE(modeOf(existing + u"/a/b"_s), 0700);
        QVERIFY(Paths::makePrivateDirectory(existing + u"/a/b"_s)); // already there

        QFile file(m_root->filePath(u"plain"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // "plain" is a regular file, so no folder can be made beneath it, whatever the rights of
        // the user running the test.
        QVERIFY(!Paths::makePrivateDirectory(file.fileName() + u"/below"_s));
        QVERIFY(!Paths::makePrivateDirectory(QString()));
    }

    void capturesLiveInDocuments() {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Captures sit below the documents folder and not below the data directory, so this is the
        // one user folder here that depends on HOME.
        const QString captures = Paths::getCapturesDirPath();
        QCOMPARE(captures, docs + u"/rururarezov/captures/"_s);
        QVERIFY(QFileInfo(captures).isDir());
    }

    // A file location must create the data directory but nothing below it.
    void fileLocationCreatesOnlyDataDirectory() {
        QVERIFY(!QFileInfo::exists(dataBase()));
        QCOMPARE(Paths::getDatabaseFilePath(), dataBase() + u"/tavrel.db"_s);
        QVERIFY(QFileInfo(dataBase()).isDir());
        // Placed directly after the first call, so an empty listing shows that asking for the
        // database location created neither the file nor a subfolder.
        QCOMPARE(QDir(dataBase()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(Paths::getVantaDatabasePath(), dataBase() + u"/x3dh.c25519.sqlite3"_s);
        QCOMPARE(Paths::getEdgeListCacheFilePath(), dataBase() + u"/rururarezov-edges.json"_s);
        QCOMPARE(Paths::getZrtpSecretsFilePath(), dataBase() + u"/zidcache"_s);
    }

    void plainFileLocationsCreateNothing() {
        QCOMPARE(Paths::getFriendsListFilePath(), dataBase() + u"/friends.db"_s);
        QCOMPARE(Paths::getMessageHistoryFilePath(), dataBase() + u"/message-history.db"_s);
        QCOMPARE(Paths::getCallHistoryFilePath(), dataBase() + u"/call-history.db"_s);
        // One check after the three calls covers them together: none of them may create even the
        // data directory, unlike the locations in the test above.
        QVERIFY(!QFileInfo::exists(dataBase()));
    }

    void configFilePath() {
        const QString configDir =
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        // Empty name: the default file, its folder created only when writable.
        QCOMPARE(Paths::getConfigFilePath(QString(), false), configDir + u"/tavrelrc"_s);
        // The order of the two calls matters. The folder must still be missing after the read-only
        // request, and once the writable request has run this could no longer be seen.
        QVERIFY(!QFileInfo::exists(configDir));
        QCOMPARE(Paths::getConfigFilePath(QString(), true), configDir + u"/tavrelrc"_s);
        QVERIFY(QFileInfo(configDir).isDir());

        // A relative name present only in the configuration folder.
        QFile inConfig(configDir + u"/custom-rc"_s);
        // Opening for writing doesn't create folders, so this depends on the writable request
        // above having made configDir.
        QVERIFY(inConfig.open(QIODevice::WriteOnly));
        inConfig.close();
        // Rules out a file of that name in the working directory; otherwise the next result could
        // have been found there and would prove nothing about the configuration folder.
        QVERIFY(!QFileInfo::exists(u"custom-rc"_s));
        QCOMPARE(Paths::getConfigFilePath(u"custom-rc"_s, false), configDir + u"/custom-rc"_s);

        // A name found nowhere.
        QCOMPARE(Paths::getConfigFilePath(u"nowhere-rc"_s, false), QString());
        // Writable: the absolute path even for a missing file.
        QCOMPARE(Paths::getConfigFilePath(u"nowhere-rc"_s, true),
                 QFileInfo(u"nowhere-rc"_s).absoluteFilePath());
    }

    void configDirPath() {
        const QString configDir =
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        // Same folder as the location from QStandardPaths, but with a trailing slash, so callers
        // can append a file name directly.
        QCOMPARE(Paths::getConfigDirPath(false), configDir + u"/"_s);
        QVERIFY(!QFileInfo::exists(configDir));
        QCOMPARE(Paths::getConfigDirPath(true), configDir + u"/"_s);
        QVERIFY(QFileInfo(configDir).isDir());
    }

    void packageDirectory_data() {
        // Folders to create below the root before the lookup. mkpath() makes the parents too, so
        // "p/bin/lib64" also yields "p/bin".
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<QString>("package");
        // The bundle's contents folder even when lib sits next to the executable.
        QTest::newRow("MacOS") << QStringList{u"b/Contents/MacOS/lib"_s} << u"b/Contents/MacOS"_s
                               << u"b/Contents"_s;
        // Libraries next to the executable make its own folder the package: with "p/bin/lib64" the
        // answer is "p/bin", not "p".
        QTest::newRow("lib64 beside executable") << QStringList{u"p/bin/lib64"_s} << u"p/bin"_s
                                                 << u"p/bin"_s;
        QTest::newRow("lib in parent") << QStringList{u"p/bin"_s, u"p/lib"_s} << u"p/bin"_s << u"p"_s;
        QTest::newRow("plugins in parent")
            << QStringList{u"p/bin"_s, u"p/plugins"_s} << u"p/bin"_s << u"p"_s;
        // Neither "lib" nor "plugins" exists, yet the parent is still returned, the same answer as
        // for a good layout. Only the warning tells the two apart, and the next test checks that.
        QTest::newRow("bad layout") << QStringList{u"p/bin"_s} << u"p/bin"_s << u"p"_s;
    }

    void packageDirectory() {
        QFETCH(QStringList, folders);
        QFETCH(QString, appDir);
        QFETCH(QString, package);
        QDir root(m_root->path());
        for (const QString &folder : folders)
            QVERIFY(root.mkpath(folder));
        // Both sides are cleaned, so a result spelled with ".." or a trailing slash still matches
        // as long as it names the same folder.
        QCOMPARE(QDir::cleanPath(Paths::findPackageDir(root.filePath(appDir))),
                 QDir::cleanPath(root.filePath(package)));
    }

    void badLayoutIsWarnedAbout() {
        QDir root(m_root->path());
        QVERIFY(root.mkpath(u"p/bin"_s));
        // Has to be registered before the call. Qt Test then fails the test if this exact text
        // never arrives, so the wording of the warning is part of what is checked.
        QTest::ignoreMessage(QtWarningMsg,
                             "The application's location is not correct: You have to put your "
                             "'bin/' folder next to 'lib/' or 'plugins/' folder.");
        Paths::findPackageDir(root.filePath(u"p/bin"_s));
    }

    // The usual layout gives "../share", created when it is missing.
    void packageDataDirectory() {
        QDir root(m_root->path());
        QVERIFY(root.mkpath(u"p/bin"_s));
        QVERIFY(root.mkpath(u"p/lib"_s));
        // The answer is relative to the executable's folder that was passed in, not to the working
        // directory: for "p/bin" it means "p/share", which the next line looks for.
        QCOMPARE(Paths::findPackageDataDir(root.filePath(u"p/bin"_s)), u"../share"_s);
        QVERIFY(QFileInfo(root.filePath(u"p/share"_s)).isDir());
    }

    void edgeFilesAreAbsoluteAndClean() {
        const QString ca = Paths::getEdgeCaFilePath();
        // The front part depends on where the test executable lies, so only the form of the path
        // and its ending are compared.
        QVERIFY(QFileInfo(ca).isAbsolute());
        QCOMPARE(ca, QDir::cleanPath(ca));
        QVERIFY(ca.endsWith(u"/share/rururarezov/rururarezov-edges-ca.pem"_s));
        QVERIFY(Paths::getEdgeListFilePath().endsWith(u"/share/rururarezov/rururarezov-edges.json"_s));
        QVERIFY(Paths::getFactoryConfigFilePath().endsWith(u"share/rururarezov/tavrelrc-factory"_s));
    }

    void fixedAnswers() {
        QCOMPARE(Paths::getAssistantConfigDirPath(), u"://data/assistant/"_s);
        QVERIFY(Paths::getCrashpadDirPath().isEmpty());
        QVERIFY(Paths::getCrashpadAttachmentsPath().isEmpty());
        QVERIFY(Paths::getCrashpadHandlerFilePath().isEmpty());
        QCOMPARE(Paths::getPluginsAppFolders().size(), 2);
        // The order counts: the user's own plugin folder comes first in the list.
        QCOMPARE(Paths::getPluginsAppFolders().first(), Paths::getPluginsAppDirPath());
    }

    void filePathExists() {
        const QString present = m_root->filePath(u"present"_s);
        QFile file(present);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(Paths::filePathExists(present));
        // The second argument asks for a writable file as well, which a file just created by this
        // process is.
        QVERIFY(Paths::filePathExists(present, true));
        QVERIFY(!Paths::filePathExists(m_root->filePath(u"absent"_s)));
        // A file in a missing folder is absent even without the writable check.
        QVERIFY(!Paths::filePathExists(m_root->filePath(u"missing/present"_s)));
    }

    void isSameRelativeFile() {
        const QString path = m_root->filePath(u"f"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Identical text gives false although the file exists. The function answers true only when
        // two different spellings, such as "f" and "./f", lead to the same file.
        QVERIFY(!Paths::isSameRelativeFile(path, path));
        QVERIFY(Paths::isSameRelativeFile(path, m_root->path() + u"/./f"_s));
        QVERIFY(!Paths::isSameRelativeFile(path, m_root->filePath(u"g"_s)));
    }

    // A data folder that cannot be created ends the program with the fatal line. The tests run
    // as root, where a read-only folder does not stop mkpath, so the data base is placed under
    // a regular file instead.
    void uncreatableDirectoryIsFatal() {
        QFile blocker(m_root->filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcess child;
        // A copy of the current environment, so the child inherits the temporary HOME and
        // configuration base from init(); only the marker and the data base differ.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromUtf8(kFatalChildVariable), u"1"_s);
        env.insert(u"XDG_DATA_HOME"_s, blocker.fileName() + u"/sub"_s);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        // Either kind of abnormal end is accepted, a signal or a non-zero code. Exit code 0 would
        // mean that the child got its path back and went on.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(err.contains(u"Unable to access at directory: `"_s + blocker.fileName() +
                              u"/sub/ruruorg/ruruapp/logs/`"_s),
                 qPrintable(err));
    }
};

int main(int argc, char *argv[]) {
    // Tested before anything else in main(). Without this branch the child would run the whole
    // suite, reach the fatal test and start a further child, and so on.
    if (qEnvironmentVariableIsSet(kFatalChildVariable)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(u"ruruorg"_s);
        QCoreApplication::setApplicationName(u"ruruapp"_s);
        Paths::getLogsDirPath();
        // Reached only if the lookup returned instead of ending the process; the parent takes this
        // zero as a failure.
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestPaths test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Paths.moc"
