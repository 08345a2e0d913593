// Platform keys, the Windows installation folder, the macOS bundle and the default channel.
#include "core/update/UpdatePlatform.h"

#include <QFileInfo>
#include <QtTest>

using namespace Qt::StringLiterals;

// Runs table-driven checks on the UpdatePlatform functions: a slot ending in _data fills a table,
// and Qt Test then calls the slot of the same name once per row, which fetches the columns by
// name. Host facts such as the operating system, LOCALAPPDATA and dpkg go in as arguments, so the
// Windows and macOS rules are tested on a Linux machine too. The exception is detectFollowsDpkg,
// which asks the running machine and needs Linux. The slots share no state and can run in any
// order.
class TestUpdatePlatform : public QObject {
    Q_OBJECT

private slots:
    void classify_data() {
        // Cast to UpdatePlatform::Os in classify(). The rows use 0 for Windows, 1 for Linux and 2
        // for macOS; 3 stands for a value the function does not know.
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("localAppData");
        QTest::addColumn<bool>("dpkg");
        QTest::addColumn<bool>("macOs");
        QTest::addColumn<QString>("key");
        const QString userExe = u"C:\\Users\\user\\AppData\\Local\\Programs\\App\\app.exe"_s;
        // On Linux the dpkg flag alone picks the key. The rpm row also sets macOs, which must have
        // no effect there.
        QTest::newRow("deb") << 1 << u"/usr/bin/app"_s << QString() << true << false << u"linux-deb"_s;
        QTest::newRow("rpm") << 1 << u"/usr/bin/app"_s << QString() << false << true << u"linux-rpm"_s;
        // Without the macOs flag a Mac gets an empty key, although the path is the same as in the
        // next row.
        QTest::newRow("macOS off") << 2 << u"/Applications/App.app/Contents/MacOS/App"_s << QString() << false
                                   << false << QString();
        QTest::newRow("macOS on") << 2 << u"/Applications/App.app/Contents/MacOS/App"_s << QString() << false << true
                                  << u"macos-universal"_s;
        QTest::newRow("windows user") << 0 << userExe << u"C:\\Users\\user\\AppData\\Local"_s << false << false
                                      << u"windows-user"_s;
        QTest::newRow("windows user, other case") << 0 << userExe << u"c:\\users\\USER\\appdata\\local"_s << false
                                                  << false << u"windows-user"_s;
        QTest::newRow("windows, no LOCALAPPDATA") << 0 << userExe << QString() << false << false
                                                  << u"windows-machine"_s;
        QTest::newRow("windows, Program Files") << 0 << u"C:\\Program Files\\App\\app.exe"_s
                                                << u"C:\\Users\\user\\AppData\\Local"_s << false << false
                                                << u"windows-machine"_s;
        // "ProgramsX" begins with the text "Programs". A plain prefix comparison would call this a
        // user installation, so the match has to end at a folder boundary.
        QTest::newRow("windows, ProgramsX") << 0 << u"C:\\Users\\user\\AppData\\Local\\ProgramsX\\App\\app.exe"_s
                                            << u"C:\\Users\\user\\AppData\\Local"_s << false << false
                                            << u"windows-machine"_s;
        // Both flags are set to show that neither can give an unknown system a key.
        QTest::newRow("unknown os") << 3 << u"/usr/bin/app"_s << QString() << true << true << QString();
    }
    void classify() {
        QFETCH(int, os);
        QFETCH(QString, executable);
        QFETCH(QString, localAppData);
        QFETCH(bool, dpkg);
        QFETCH(bool, macOs);
        QFETCH(QString, key);
        QCOMPARE(UpdatePlatform::classify(UpdatePlatform::Os(os), executable, localAppData, dpkg, macOs), key);
    }

    void detectFollowsDpkg() {
        // Repeats the dpkg lookup on the host, so the test holds on Debian-like and other Linux
        // machines alike; without /usr/bin/dpkg the answer is linux-rpm.
        const QString expected = QFileInfo::exists(u"/usr/bin/dpkg"_s) ? u"linux-deb"_s : u"linux-rpm"_s;
        QCOMPARE(UpdatePlatform::currentOs(), UpdatePlatform::Os::Linux);
        QCOMPARE(UpdatePlatform::detect(u"/usr/bin/app"_s), expected);
    }

    void bundle_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("bundle");
        QTest::newRow("bundle") << u"/Applications/App.app/Contents/MacOS/App"_s << u"/Applications/App.app"_s;
        // The executable must lie directly in Contents/MacOS; one folder deeper yields no bundle.
        QTest::newRow("deeper") << u"/Applications/App.app/Contents/MacOS/sub/App"_s << QString();
        QTest::newRow("no bundle") << u"/usr/bin/app"_s << QString();
        // Cutting the tail off would leave ".app", a bundle without a name, so the result is
        // empty.
        QTest::newRow("at the start") << u".app/Contents/MacOS/App"_s << QString();
    }
    void bundle() {
        QFETCH(QString, executable);
        QFETCH(QString, bundle);
        QCOMPARE(UpdatePlatform::macOsBundlePath(executable), bundle);
    }

    void installDir_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("directory");
        QTest::newRow("bin") << u"C:\\Program Files\\App\\bin\\app.exe"_s << u"C:\\Program Files\\App"_s;
        QTest::newRow("plain") << u"C:\\Program Files\\App\\app.exe"_s << u"C:\\Program Files\\App"_s;
        // The bin folder is recognised in any case and slashes become backslashes:
        // D:/Tools/BIN/app.exe loses the file name, then BIN, and gives D:\Tools.
        QTest::newRow("BIN, slashes") << u"D:/Tools/BIN/app.exe"_s << u"D:\\Tools"_s;
        QTest::newRow("bare name") << u"app.exe"_s << QString();
    }
    void installDir() {
        QFETCH(QString, executable);
        QFETCH(QString, directory);
        QCOMPARE(UpdatePlatform::windowsInstallDir(executable), directory);
    }

    void defaultChannel_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("channel");
        // A request is trimmed and lowercased before it is matched, and it wins over the version.
        QTest::newRow("requested, other case") << u"6.3.0"_s << u" Stable "_s << u"stable"_s;
        QTest::newRow("pre-release") << u"6.3.0-ci.6215+z9i8v84ez"_s << QString() << u"beta"_s;
        QTest::newRow("release") << u"6.3.0"_s << QString() << u"stable"_s;
        // Neither input helps: "nightly" is not an accepted channel and "six" is not a version, so
        // the result falls back to stable.
        QTest::newRow("unknown request, unreadable") << u"six"_s << u"nightly"_s << u"stable"_s;
    }
    void defaultChannel() {
        QFETCH(QString, version);
        QFETCH(QString, requested);
        QFETCH(QString, channel);
        QCOMPARE(UpdatePlatform::defaultChannel(version, requested), channel);
    }
};

QTEST_GUILESS_MAIN(TestUpdatePlatform)
#include "tst_UpdatePlatform.moc"
