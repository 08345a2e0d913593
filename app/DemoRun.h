// What the demo program does beside the softphone: trusts the simulator the launcher handed over,
// when asked signs a demo line in through the sign-in page, and shows an incoming call in the
// calls window so that a person can take it; GUI thread. Only the demo program links DemoRun.cpp;
// every other links the steps that do nothing (DemoRunOff.cpp).
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "core/update/IUpdateInstaller.h"
#include "core/update/UpdateCore.h"

#include <memory>

class App;

namespace DemoRun {

// Before the first connection: the simulator's certificate authority beside the system's for
// Qt's TLS, and its key in place of the built-in edge-list signing key.
void prepare();
// The simulator's platform origin, else the fallback.
QUrl platformBaseUrl(const QUrl &fallback);
// The screens' inspection channel of a scripted run, when the launcher asked for one
// (DemoInspector.h); parented to the application.
void startInspectorIfAsked(QObject *parent);
// Before the self-updater is built: it follows the simulator's release service, whose manifests
// are signed with the simulator's key (trusted by this program and the tests only), stays on
// unless RURURAREZOV_UPDATE_DISABLED is "1" (a test instance is no reason here), and installs
// through DemoUpdateInstaller, which refuses the hand-over.
void adjustUpdater(UpdateCore::Options &options, std::unique_ptr<IUpdateInstaller> &installer);

} // namespace DemoRun

// Signs a line in once the window shows "loginPage", with the user name and password of the
// file RURU_DEMO_SIGN_IN names (two lines, read once, then removed): through the page's
// "usernameField", "passwordField" and "connectButton" when it has them, else through the sign-in
// page's own invokable, the one its Connect button calls. For the launcher's scripted runs.
class DemoSignIn : public QObject {
    Q_OBJECT

public:
    // Started only when the variable names a readable file; parented to the application.
    static void startIfAsked(QQmlEngine *engine, QQuickWindow *window, QObject *parent);

private:
    DemoSignIn(const QString &user, const QString &password, QQmlEngine *engine, QQuickWindow *window,
               QObject *parent);
    void tick();
    bool signInThroughFields(QObject *page);

    QString m_user;
    QString m_password;
    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QTimer m_timer;
};

// Reads the commands a later start would hand over ("call sip-address=...") from the FIFO
// RURU_DEMO_COMMANDS names, one a line, and runs each as such a hand-over: a test instance takes
// none from a later start, and the launcher drives its demo instance this way.
class DemoCommands : public QObject {
    Q_OBJECT

public:
    // Started only when the variable names a FIFO; parented to the application.
    static void startIfAsked(QObject *parent);

private:
    DemoCommands(int fd, QObject *parent);
    ~DemoCommands() override;
    void readLines();

    int m_fd;
    QByteArray m_pending;
    QSocketNotifier m_notifier;
};

class App;
class CallList;

// Shows each incoming call the desktop announces in the calls window, with its Answer and
// Decline, so that a person trying the demo can take it wherever the notification shows, once the
// notification is on screen. Only an announced call: one that do-not-disturb turns away is never
// announced, and opens nothing.
class DemoIncomingCalls : public QObject {
    Q_OBJECT

public:
    // Parented to the application; follows its notifier's announcements.
    static void start(App *app);

private:
    explicit DemoIncomingCalls(App *app);
    // The announcement may come before the call list holds the call: asked again a few times.
    void showAnnounced(const QString &callId, int triesLeft);

    App *m_app;
    // The calls already shown: each is shown once.
    QSet<QString> m_shown;
};
