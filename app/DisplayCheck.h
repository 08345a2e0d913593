// Tells whether the program has a display to show itself on, and turns Qt's abort for want of one into a clear exit; main thread.
#pragma once

#include <QStringList>
#include <QtGlobal>

class DisplayCheck {
public:
    DisplayCheck() = delete;

    // The exit code of a start that found no display (listed in the README).
    static constexpr int NoDisplayExitCode = 3;

    // False when no platform the start would try can open a display: the X11 platform without
    // DISPLAY, Wayland without WAYLAND_DISPLAY or its socket. Platforms that need no display
    // (offscreen, minimal, a framebuffer) always count as one. Reads the "-platform" argument
    // and QT_QPA_PLATFORM as Qt does.
    static bool available(const QStringList &arguments);

    // The line printed on the standard error stream when there is no display, after the
    // application's name.
    static QByteArray noDisplayMessage(const QString &applicationName);

    // While it lives, Qt's fatal error for a platform that could not open its display (a
    // DISPLAY that names no running server) ends the process with NoDisplayExitCode and the
    // line above instead of an abort. Every other message goes to the handler installed before.
    class AbortGuard {
    public:
        AbortGuard(int argc, char **argv);
        ~AbortGuard();
        AbortGuard(const AbortGuard &) = delete;
        AbortGuard &operator=(const AbortGuard &) = delete;

    private:
        QtMessageHandler m_previous = nullptr;
    };
};
