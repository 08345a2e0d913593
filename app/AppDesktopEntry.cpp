// The application object's desktop entries: the launcher entry, the autostart entry and the command
// they run; GUI thread.
#include "App.h"

#include "app/AppPrivate.h"

#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;
using AppPrivate::ProductName;
using AppPrivate::WindowIconPath;

namespace {
// The autostart entry and the launcher entry share this file name in different folders, so
// rewriting or removing one leaves the other alone.
const QString EntryFileName = u"rururarezov.desktop"_s;
// Names the svg in iconsDirectory() and also stands alone in the Icon line when that file cannot
// be put there, leaving the lookup to the icon theme.
const QString IconBaseName = u"rururarezov"_s;
const QString FlatpakApplicationId = QStringLiteral(RURU_FLATPAK_ID);

// A folder under the user's XDG data or configuration home ($XDG_DATA_HOME, else
// ~/.local/share; $XDG_CONFIG_HOME, else ~/.config), "/"-terminated.
QString xdgFolder(QStandardPaths::StandardLocation home, const char *suffix) {
    return QStandardPaths::writableLocation(home) + QString::fromLatin1(suffix);
}

} // namespace

// Reserved characters make a double-quoted argument in which ", `, $ and \ are escaped; then
// the string rules of desktop entries escape every backslash again and the control characters.
// A percent sign, which would start a field code, is doubled.
QString App::desktopExecArgument(const QString &argument) {
    // A percent sign is not in this set: it is doubled in the second pass but does not by itself
    // bring quotes, so /opt/50%/run becomes /opt/50%%/run.
    static const QString Reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    // An empty argument is quoted as well, so that it stays an argument, written as "".
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || Reserved.contains(c);
    QString quoted;
    if (needsQuotes) {
        quoted += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    QString value;
    // This pass must run over the quoted text, so that the backslashes added above are doubled
    // too. For example /opt/my $dir/run is first "/opt/my \$dir/run" and then "/opt/my
    // \\$dir/run"; a single backslash in a path ends up as four.
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += u"\\\\"_s;
        else if (c == u'\n')
            value += u"\\n"_s;
        else if (c == u'\t')
            value += u"\\t"_s;
        else if (c == u'\r')
            value += u"\\r"_s;
        else if (c == u'%')
            value += u"%%"_s;
        else
            value += c;
    }
    return value;
}

QString App::autoStartDirectory() {
    static const QString dir = xdgFolder(QStandardPaths::GenericConfigLocation, "/autostart/");
    return dir;
}

QString App::applicationsDirectory() {
    static const QString dir = xdgFolder(QStandardPaths::GenericDataLocation, "/applications/");
    return dir;
}

QString App::iconsDirectory() {
    static const QString dir = xdgFolder(QStandardPaths::GenericDataLocation, "/icons/hicolor/scalable/apps/");
    return dir;
}

// Chooses by where the running binary lies: under /app/ it gives the flatpak run command, under
// /tmp/.mount it gives appImage, and any other path is returned itself. The mount folder of an
// AppImage exists only while it runs, so an entry has to name the image file. The result is
// unescaped, and empty when appImage is needed but empty.
QString App::launchCommand(const QString &binPath, const QString &appImage) {
    const QString prefix = u"[App]: "_s;
    qDebug().noquote() << prefix + u"binpath="_s + binPath;
    QString exec;
    // The sandbox mounts the program under /app; "/applications" and the like are no sandbox.
    if (binPath.startsWith(u"/app/"_s)) {
        exec = u"flatpak run "_s + FlatpakApplicationId;
        qDebug().noquote() << prefix + u"exec path autostart set flatpak="_s + exec;
    } else if (binPath.startsWith(u"/tmp/.mount"_s)) {
        exec = appImage;
        qDebug().noquote() << prefix + u"exec path autostart set appimage="_s + exec;
    } else {
        exec = binPath;
        qDebug().noquote() << prefix + u"exec path autostart set classic package="_s + exec;
    }
    return exec;
}

// The form for an Exec line: launchCommand() with escaping where the result is a single path.
// Quoting the Flatpak form would turn "flatpak run" and the identifier into the name of one
// program. An empty result means there is nothing to start, and generateDesktopFile() then refuses
// to write.
QString App::execCommand(const QString &binPath, const QString &appImage) {
    const QString command = launchCommand(binPath, appImage);
    if (command.isEmpty())
        return QString();
    // The Flatpak form is already a command with its arguments; every other form is one path.
    if (binPath.startsWith(u"/app/"_s))
        return command;
    return desktopExecArgument(command);
}

// The plain command or path, without desktop entry escaping; getExecCommand() is the one to use in
// an entry.
QString App::getApplicationPath() const {
    return launchCommand(QCoreApplication::applicationFilePath(), qEnvironmentVariable("APPIMAGE"));
}

QString App::getExecCommand() const {
    return execCommand(QCoreApplication::applicationFilePath(), qEnvironmentVariable("APPIMAGE"));
}

// Removes the entry or writes it anew, and returns whether that succeeded. Icon trouble does not
// count as failure, since the entry works without the copied svg.
bool App::generateDesktopFile(const QString &path, bool remove, bool minimized) {
    qInfo().noquote() << log().arg(u"Updating `%1`…"_s.arg(path));
    QFile file(path);
    if (remove) {
        if (file.exists() && !file.remove()) {
            qWarning().noquote() << log().arg(u"Unable to remove autostart file: `%1`."_s.arg(EntryFileName));
            return false;
        }
        // A file that was not there counts as removed, so removal can be repeated.
        return true;
    }
    // Settled before the file is opened, because opening truncates: a missing program path leaves
    // an existing entry as it was.
    const QString exec = getExecCommand();
    if (exec.isEmpty()) {
        // An entry without a program would start nothing, or something else.
        qWarning().noquote() << log().arg(u"No program path to start: `%1` is not written."_s.arg(EntryFileName));
        return false;
    }
    if (!file.open(QFile::WriteOnly | QFile::Truncate)) {
        qWarning().noquote() << log().arg(u"Unable to open autostart file: `%1`."_s.arg(EntryFileName));
        return false;
    }

    // Starts with the bare name; the full path replaces it only once the svg is known to be in the
    // folder.
    QString iconLine = u"Icon="_s + IconBaseName;
    const QString iconsDir = iconsDirectory();
    const QString iconPath = iconsDir + IconBaseName + u".svg"_s;
    if (!QDir().mkpath(iconsDir)) {
        qWarning().noquote() << log().arg(u"Cannot create scalable icon path at "_s + iconsDir);
    } else if (QFile::exists(iconPath)) {
        qInfo().noquote() << log().arg(u"Icon already exists in "_s + iconsDir + u". It is not replaced."_s);
        iconLine = u"Icon="_s + iconPath;
    } else if (QFile::copy(WindowIconPath, iconPath)) {
        // The copy takes over the permissions of its source, which may be read-only, so the owner
        // is given write access to it.
        QFile::setPermissions(iconPath, QFile::permissions(iconPath) | QFileDevice::WriteOwner);
        iconLine = u"Icon="_s + iconPath;
    } else {
        qWarning().noquote() << log().arg(u"Couldn't copy icon svg into "_s + iconPath);
    }

    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    // The " %u" after exec is the field code for the address being opened. It is added outside the
    // escaping, which would double its percent sign, and autoStartEnabled() relies on the space
    // that follows exec.
    out << "[Desktop Entry]\n"
        << "Name=" << ProductName << "\n"
        << "GenericName=SIP Phone\n"
        << "Comment=Secure SIP phone\n"
        << "Type=Application\n"
        << "Exec=" << exec << (minimized ? " --minimized %u" : " %u") << "\n"
        << iconLine << "\n"
        << "Terminal=false\n"
        << "Categories=Network;Telephony;\n"
        << "MimeType=x-scheme-handler/rururarezov;x-scheme-handler/sip-rururarezov;"
           "x-scheme-handler/sips-rururarezov;x-scheme-handler/rururarezov-sip;x-scheme-handler/rururarezov-sips;"
           "x-scheme-handler/sip;x-scheme-handler/sips;x-scheme-handler/tel;x-scheme-handler/callto;"
           "x-scheme-handler/rururarezov-config;\n"
        << "X-PulseAudio-Properties=media.role=phone\n";
    // The stream has a buffer of its own, so the text must reach the file before the file is
    // closed.
    out.flush();
    file.close();
    if (file.error() != QFileDevice::NoError) {
        qWarning().noquote() << log().arg(u"Unable to write autostart file: `%1`."_s.arg(EntryFileName));
        return false;
    }
    return true;
}

void App::setAutoStart(bool enabled) {
    if (isTestInstance()) {
        // The autostart entry belongs to the user's own installation.
        qInfo().noquote() << log().arg(u"Test instance: the autostart entry is left as it is"_s);
        return;
    }
    if (enabled == m_autoStart)
        return;
    const QString dir = autoStartDirectory();
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        qWarning().noquote() << log().arg(u"Unable to build autostart dir path: `%1`."_s.arg(dir));
        return;
    }
    // Turning autostart off is a removal, and the entry written here starts minimized. m_autoStart
    // changes only on success, so after a failure the same request is tried again and not taken as
    // done.
    if (generateDesktopFile(dir + EntryFileName, !enabled, true))
        m_autoStart = enabled;
}

// More than a query: an entry whose command is outdated is rewritten on the way. The answer tells
// whether a readable entry exists, whatever comes of the rewrite.
bool App::autoStartEnabled() {
    const QString path = autoStartDirectory() + EntryFileName;
    if (!QDir(autoStartDirectory()).exists() || !QFile::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QFile::ReadOnly)) {
        qWarning().noquote() << log().arg(u"Unable to open autostart file in read only: `%1`."_s.arg(path));
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    const QString exec = getExecCommand();
    // The trailing space makes the whole command match: an entry for /opt/phone2 is not taken for
    // one for /opt/phone. An empty command proves nothing about the entry, so it is left alone
    // then. The rewrite goes through setAutoStart(), which returns early if m_autoStart is already
    // true.
    if (!isTestInstance() && !exec.isEmpty() && !text.contains(u"Exec="_s + exec + u' ')) {
        // Started another path (the program moved): point it at this one.
        setAutoStart(true);
    }
    return true;
}

void App::exportDesktopFile() {
    if (isTestInstance())
        return;
    const QString dir = applicationsDirectory();
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        qWarning().noquote() << log().arg(u"Unable to build applications dir path: `%1`."_s.arg(dir));
        return;
    }
    const QString path = dir + EntryFileName;
    // Removing first means a new file is created, with nothing kept from the old one, such as a
    // link in its place. If the old entry cannot be removed, nothing is written. This entry starts
    // without --minimized.
    if (generateDesktopFile(path, true, false))
        generateDesktopFile(path, false, false);
}
