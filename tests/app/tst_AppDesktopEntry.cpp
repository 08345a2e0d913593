/*
 * Checks the desktop entries that App writes, the quoting of its launch command and its locale
 * setter, all inside a temporary home folder. main first points the environment and the session
 * bus at private places and only then builds App, because building it already writes the launcher
 * that the early slots read. The slots share that one App and one folder and run in the order they
 * are declared. A slot that changes the files or the autostart setting therefore has to leave them
 * as later slots expect.
 */
#include "app/App.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Borrowed from main, which owns the folder and sets this before App and the test object exist.
QTemporaryDir *s_home = nullptr;

// The final line feed is part of what is checked. "a\nb\n" gives the two lines a and b, while
// "a\nb" gives a single marker line that matches no expected entry.
QStringList linesOf(const QString &path) {
    QString text = QString::fromUtf8(readFileBytes(path));
    if (!text.endsWith(u'\n'))
        return {u"<no final line feed>"_s};
    // Without this the split would add an empty last line.
    text.chop(1);
    return text.split(u'\n');
}

// The order matters, since whole lists are compared. Other slots also pick single lines by
// position: Exec is at index 5 and Icon at index 6.
QStringList expectedLines(const QString &exec, const QString &icon) {
    return {u"[Desktop Entry]"_s,
            u"Name=RururarEzov"_s,
            u"GenericName=SIP Phone"_s,
            u"Comment=Secure SIP phone"_s,
            u"Type=Application"_s,
            u"Exec="_s + exec,
            u"Icon="_s + icon,
            u"Terminal=false"_s,
            u"Categories=Network;Telephony;"_s,
            u"MimeType=x-scheme-handler/rururarezov;x-scheme-handler/sip-rururarezov;x-scheme-handler/sips-rururarezov;"
            u"x-scheme-handler/rururarezov-sip;x-scheme-handler/rururarezov-sips;x-scheme-handler/sip;"
            u"x-scheme-handler/sips;x-scheme-handler/tel;x-scheme-handler/callto;x-scheme-handler/rururarezov-config;"_s,
            u"X-PulseAudio-Properties=media.role=phone"_s};
}
} // namespace

// The desktop and autostart entries in a home folder of the test's own.
class TestAppDesktopEntry : public QObject {
    Q_OBJECT

private:
    App *app() { return App::getInstance(); }
    // The directory functions return a trailing slash, so the file name is appended directly.
    QString desktopEntry() const { return App::applicationsDirectory() + u"rururarezov.desktop"_s; }
    QString autoStartEntry() const { return App::autoStartDirectory() + u"rururarezov.desktop"_s; }
    QString iconFile() const { return App::iconsDirectory() + u"rururarezov.svg"_s; }

private slots:
    // The desktop looks for launchers under the XDG data home and for autostart entries under
    // the XDG configuration home, wherever the user's environment puts them.
    void foldersFollowTheXdgHomes() {
        const QString home = s_home->path();
        QCOMPARE(App::applicationsDirectory(), home + u"/xdg-data/applications/"_s);
        QCOMPARE(App::autoStartDirectory(), home + u"/xdg-config/autostart/"_s);
        QCOMPARE(App::iconsDirectory(), home + u"/xdg-data/icons/hicolor/scalable/apps/"_s);
    }

    // The first start wrote the launcher with the icon copied beside it, and no autostart entry.
    void firstStartWritesTheLauncher() {
        QVERIFY(QFile::exists(iconFile()));
        // Files in Qt resources are read-only and QFile::copy carries permissions over, so a plain
        // copy of the logo would lack the owner's write bit.
        QVERIFY(QFileInfo(iconFile()).permissions() & QFileDevice::WriteOwner);
        QCOMPARE(readFileBytes(iconFile()), readFileBytes(u":/data/image/logo.svg"_s));
        // %u is the field code that the desktop replaces with the URL to open, such as a clicked
        // sip: link.
        QCOMPARE(linesOf(desktopEntry()), expectedLines(app()->getExecCommand() + u" %u"_s, iconFile()));
        QVERIFY(!QFile::exists(autoStartEntry()));
        QVERIFY(!app()->getAutoStart());
    }

    // launch is the bare command, exec the same command as it stands in an Exec line. They differ
    // only where the path needs quoting.
    void launchCommand_data() {
        QTest::addColumn<QString>("binPath");
        QTest::addColumn<QString>("appImage");
        QTest::addColumn<QString>("launch");
        QTest::addColumn<QString>("exec");
        QTest::newRow("system package") << u"/usr/bin/rururarezov"_s << QString() << u"/usr/bin/rururarezov"_s
                                        << u"/usr/bin/rururarezov"_s;
        // The blanks here separate arguments, so this command stays unquoted in the Exec line.
        QTest::newRow("flatpak") << u"/app/bin/rururarezov"_s << QString() << u"flatpak run org.rururarezov.Phone"_s
                                 << u"flatpak run org.rururarezov.Phone"_s;
        // The mount folder lasts only as long as the running AppImage, so the path of the image
        // file itself has to win over the binary's path.
        QTest::newRow("appimage") << u"/tmp/.mount_ruruAb12/usr/bin/rururarezov"_s << u"/home/u/Ruru.AppImage"_s
                                  << u"/home/u/Ruru.AppImage"_s << u"/home/u/Ruru.AppImage"_s;
        QTest::newRow("appimage in a folder with a blank")
            << u"/tmp/.mount_ruruAb12/usr/bin/rururarezov"_s << u"/home/u/My Apps/Ruru.AppImage"_s
            << u"/home/u/My Apps/Ruru.AppImage"_s << u"\"/home/u/My Apps/Ruru.AppImage\""_s;
        // With only the temporary mount path known there is no lasting command to give, and both
        // results are empty.
        QTest::newRow("appimage without its variable") << u"/tmp/.mount_ruruAb12/usr/bin/rururarezov"_s << QString()
                                                       << QString() << QString();
        // The path starts with /app but not with /app/, so the prefix has to be compared with its
        // closing slash.
        QTest::newRow("/application is no flatpak") << u"/applications/rururarezov"_s << QString()
                                                    << u"/applications/rururarezov"_s << u"/applications/rururarezov"_s;
    }

    void launchCommand() {
        QFETCH(QString, binPath);
        QFETCH(QString, appImage);
        QFETCH(QString, launch);
        QFETCH(QString, exec);
        QCOMPARE(App::launchCommand(binPath, appImage), launch);
        QCOMPARE(App::execCommand(binPath, appImage), exec);
    }

    // Exec quoting: reserved characters quote the path; inside the quotes ", `, $ and \ are
    // escaped, then every backslash once more for the file; a percent sign is doubled.
    void execQuoting_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << u"/usr/bin/rururarezov"_s << u"/usr/bin/rururarezov"_s;
        QTest::newRow("blank") << u"/opt/My Apps/ruru"_s << u"\"/opt/My Apps/ruru\""_s;
        // The dollar first becomes \$ for the quoting, then \\$ for the file. The literal spells
        // those two backslashes as four.
        QTest::newRow("dollar") << u"/opt/a$b/ruru"_s << u"\"/opt/a\\\\$b/ruru\""_s;
        // One backslash becomes two for the quoting and four for the file, eight in the literal.
        QTest::newRow("backslash") << u"/opt/a\\b/ruru"_s << u"\"/opt/a\\\\\\\\b/ruru\""_s;
        QTest::newRow("double quote") << u"/opt/a\"b/ruru"_s << u"\"/opt/a\\\\\"b/ruru\""_s;
        QTest::newRow("backquote") << u"/opt/a`b/ruru"_s << u"\"/opt/a\\\\`b/ruru\""_s;
        // A single quote is reserved, so the path is quoted, but it needs no escape inside double
        // quotes.
        QTest::newRow("single quote") << u"/opt/it's/ruru"_s << u"\"/opt/it's/ruru\""_s;
        QTest::newRow("semicolon") << u"/opt/a;b/ruru"_s << u"\"/opt/a;b/ruru\""_s;
        // A percent sign alone does not call for quotes. Doubling it keeps it from being read as
        // the start of a field code.
        QTest::newRow("percent") << u"/opt/100%/ruru"_s << u"/opt/100%%/ruru"_s;
        // The line feed becomes the two characters \n, as a raw one would end the Exec line in the
        // middle of the path.
        QTest::newRow("newline") << u"/opt/a\nb/ruru"_s << u"\"/opt/a\\nb/ruru\""_s;
        QTest::newRow("non-ASCII") << u"/opt/zoë/ruru"_s << u"/opt/zoë/ruru"_s;
    }

    void execQuoting() {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QCOMPARE(App::desktopExecArgument(path), line);
    }

    void entryForms_data() {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("tail");
        QTest::newRow("launcher") << false << u" %u"_s;
        QTest::newRow("autostart") << true << u" --minimized %u"_s;
    }

    void entryForms() {
        QFETCH(bool, minimized);
        QFETCH(QString, tail);
        const QString path = s_home->filePath(u"entry.desktop"_s);
        // The second argument chooses between writing (false) and removing (true); the third adds
        // --minimized.
        QVERIFY(app()->generateDesktopFile(path, false, minimized));
        QCOMPARE(linesOf(path), expectedLines(app()->getExecCommand() + tail, iconFile()));
        QVERIFY(app()->generateDesktopFile(path, true, minimized));
        QVERIFY(!QFile::exists(path));
        // Removing what is not there succeeds.
        QVERIFY(app()->generateDesktopFile(path, true, minimized));
    }

    // The icon folder cannot be made: the entry is still written, with the short icon name.
    void iconFolderRefused() {
        const QString icons = s_home->path() + u"/xdg-data/icons"_s;
        QVERIFY(QDir(icons).removeRecursively());
        // A plain file under the folder's name makes creating any folder below it fail.
        QVERIFY(writeFileBytes(icons, "not a folder"));
        LogCapture logs;
        const QString path = s_home->filePath(u"short-icon.desktop"_s);
        QVERIFY(app()->generateDesktopFile(path, false, false));
        QCOMPARE(linesOf(path).value(6), u"Icon=rururarezov"_s);
        QCOMPARE(logs.count(QtWarningMsg, u"Cannot create scalable icon path at "_s), 1);
        // With the blocking file gone, the next call can create the folders and the icon again,
        // and the entry returns to the full path.
        QVERIFY(QFile::remove(icons));
        QVERIFY(app()->generateDesktopFile(path, false, false));
        QCOMPARE(linesOf(path).value(6), u"Icon="_s + iconFile());
    }

    void autoStartFollowsTheSetting() {
        app()->setAutoStart(true);
        QVERIFY(app()->getAutoStart());
        QCOMPARE(linesOf(autoStartEntry()).value(5), u"Exec="_s + app()->getExecCommand() + u" --minimized %u"_s);
        QVERIFY(app()->autoStartEnabled());
        app()->setAutoStart(false);
        QVERIFY(!QFile::exists(autoStartEntry()));
        QVERIFY(!app()->autoStartEnabled());
        // Quick switching leaves the file matching the last value.
        app()->setAutoStart(true);
        app()->setAutoStart(false);
        app()->setAutoStart(true);
        QVERIFY(QFile::exists(autoStartEntry()));
        app()->setAutoStart(false);
        QVERIFY(!QFile::exists(autoStartEntry()));
    }

    // An entry left by an installation elsewhere is pointed at this program, still minimized.
    void movedProgramIsRepaired() {
        // The old entry has just two lines, so finding Exec at index 5 afterwards shows that the
        // whole entry was rewritten, not only its Exec line.
        QVERIFY(writeFileBytes(autoStartEntry(), "[Desktop Entry]\nExec=/old/place/rururarezov --minimized %u\n"));
        // The previous slot left the setting off, so the answer comes from the file found on disk.
        QVERIFY(app()->autoStartEnabled());
        QVERIFY(app()->getAutoStart());
        QCOMPARE(linesOf(autoStartEntry()).value(5), u"Exec="_s + app()->getExecCommand() + u" --minimized %u"_s);
        app()->setAutoStart(false);
        QVERIFY(!QFile::exists(autoStartEntry()));
    }

    // A test instance leaves the user's launcher and autostart entry alone.
    void testInstanceTouchesNoEntry() {
        // Removed first, so that a launcher found later can only come from an export.
        QVERIFY(QFile::remove(desktopEntry()));
        // App already exists here, so the variable has to take effect at the time of each call.
        qputenv("TAVREL_TEST_INSTANCE_ID", "desk");
        app()->exportDesktopFile();
        app()->setAutoStart(true);
        const QByteArray stale = "[Desktop Entry]\nExec=/old/place/rururarezov --minimized %u\n";
        QVERIFY(writeFileBytes(autoStartEntry(), stale));
        QVERIFY(app()->autoStartEnabled());
        // Switching off would normally delete the entry; the stale bytes compared below show that
        // it stayed as it was.
        app()->setAutoStart(false);
        qunsetenv("TAVREL_TEST_INSTANCE_ID");
        QVERIFY(!QFile::exists(desktopEntry()));
        QCOMPARE(readFileBytes(autoStartEntry()), stale);
        QVERIFY(QFile::remove(autoStartEntry()));
        // With the variable gone the same call writes again, which also puts the launcher back.
        app()->exportDesktopFile();
        QVERIFY(QFile::exists(desktopEntry()));
    }

    void setLocale_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::newRow("territory") << u"de_AT"_s << u"de_AT"_s;
        // QLocale fills in the default territory for a bare language.
        QTest::newRow("language only") << u"fr"_s << u"fr_FR"_s;
        // Worked out at run time, because the system locale differs between machines. The name
        // takes the same round trip through QLocale as a given one.
        QTest::newRow("empty is the system's") << QString() << QLocale(QLocale::system().name()).name();
    }

    // Announced every time, even without a change.
    void setLocale() {
        QFETCH(QString, name);
        QFETCH(QString, result);
        QSignalSpy changed(app(), &App::localeChanged);
        QVERIFY(changed.isValid());
        app()->setLocale(name);
        app()->setLocale(name);
        QCOMPARE(app()->getLocaleAsString(), result);
        QCOMPARE(changed.count(), 2);
    }
};

int main(int argc, char *argv[]) {
    // Declared before the bus and App, so the folder is deleted after both are gone.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    s_home = &home;
    qputenv("HOME", home.path().toUtf8());
    // Elsewhere than the defaults under HOME, so that a folder taken from HOME shows.
    qputenv("XDG_DATA_HOME", (home.path() + u"/xdg-data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/xdg-config"_s).toUtf8());
    // A value inherited from the caller's environment would keep App from writing the entries.
    qunsetenv("TAVREL_TEST_INSTANCE_ID");
    PrivateSessionBus bus;
    if (!bus.start())
        return 1;
    // Has to come before App is built, so that its D-Bus connections reach the private bus and not
    // the user's.
    bus.exportAddress();
    int result = 1;
    {
        // The inner block destroys the test and then App while the bus is still running.
        App app(argc, argv);
        TestAppDesktopEntry test;
        result = QTest::qExec(&test, argc, argv);
    }
    bus.stop();
    return result;
}

#include "tst_AppDesktopEntry.moc"
