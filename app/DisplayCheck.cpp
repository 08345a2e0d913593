#include "app/DisplayCheck.h"

#include "app/CommandLineOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The platforms a start tries, as Qt picks them: the "-platform" (or "--platform") argument,
// else QT_QPA_PLATFORM, else X11 and Wayland as the session offers them. Each entry may
// carry arguments after a ":".
QStringList platformsTried(const QStringList &arguments) {
    QString names;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == u"-platform"_s || arguments.at(i) == u"--platform"_s)
            names = arguments.at(i + 1);
    if (names.isEmpty())
        names = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (names.isEmpty())
        names = u"xcb;wayland"_s;
    QStringList platforms;
    for (const QString &entry : names.split(u';', Qt::SkipEmptyParts))
        platforms << entry.section(u':', 0, 0).toLower();
    return platforms;
}

bool waylandDisplayExists() {
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!name.isEmpty())
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(u"wayland-0"_s));
}

bool canOpen(const QString &platform) {
    if (platform == u"xcb"_s)
        return !qEnvironmentVariable("DISPLAY").isEmpty();
    if (platform.startsWith(u"wayland"_s))
        return waylandDisplayExists();
    return true;
}

QtMessageHandler s_previous = nullptr;
QByteArray s_message;

void guardHandler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    // Only a fatal error raised while no platform exists yet is the platform's failure to start.
    if (type == QtFatalMsg && QGuiApplication::platformName().isEmpty()) {
        std::fputs(s_message.constData(), stderr);
        std::fflush(stderr);
        std::_Exit(DisplayCheck::NoDisplayExitCode);
    }
    if (s_previous)
        s_previous(type, context, text);
}

} // namespace

bool DisplayCheck::available(const QStringList &arguments) {
    for (const QString &platform : platformsTried(arguments))
        if (canOpen(platform))
            return true;
    return false;
}

QByteArray DisplayCheck::noDisplayMessage(const QString &applicationName) {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    QString detail = u"neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set"_s;
    if (!display.isEmpty())
        detail = u"the X11 display \"%1\" cannot be opened"_s.arg(display);
    else if (!wayland.isEmpty())
        detail = u"the Wayland display \"%1\" cannot be opened"_s.arg(wayland);
    return u"%1: no display found: %2. Start it in a desktop session.\n"_s.arg(applicationName, detail).toLocal8Bit();
}

DisplayCheck::AbortGuard::AbortGuard(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    s_message = noDisplayMessage(CommandLineOptions::applicationName(CommandLineOptions::testInstanceId(arguments)));
    s_previous = qInstallMessageHandler(&guardHandler);
    m_previous = s_previous;
}

DisplayCheck::AbortGuard::~AbortGuard() {
    // Handed back only while ours is still the one installed: a handler installed meanwhile
    // stays.
    const QtMessageHandler current = qInstallMessageHandler(m_previous);
    if (current != &guardHandler)
        qInstallMessageHandler(current);
    s_previous = nullptr;
}
