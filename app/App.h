// The application object: owns the SDK thread and hands out the process-wide services; GUI thread.
#pragma once

#include "app/Notifier.h"
#include "app/UpdateCallPolicy.h"
#include "sdk/Account.h"
#include "tool/crash/SentryReporter.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/list/ListProxy.h"
#include "tool/single/SingleApplication.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/Thread.h"

#include <QPointer>
#include <memory>
#include <QStringList>

// One instance per session: a later start is a secondary whose command main() forwards with
// sendCommand(true) before it ends with 0. A test instance (non-empty id) shares the bus name.
class App : public SingleApplication, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    App(int &argc, char *argv[], const QString &testInstanceId = QString());
    ~App() override;

    // The running application object, or null when there is none or it is not an App. Any thread.
    static App *getInstance();
    // The SDK thread, or null before the application object has created it. Any thread.
    static Thread *getTavrelThread();

    // Starts the SDK thread and waits until it runs.
    void init();
    // Creates the core owner (unless it exists) and runs the start-up job in the SDK thread
    // while this thread waits: staged codec updates are promoted, the core is started, then
    // the downloaded codecs are loaded and the download folder is set. When the start fails
    // the user is told in a critical message box and the event loop ends with exit code 1.
    // GUI thread; true when the core runs.
    bool initCore();
    // The title of the box initCore shows when the start fails: the encrypted storage when it
    // could not be prepared, the phone core when a later step failed.
    static QString startFailureTitle(bool storageReady);
    // Stops the SDK thread and waits for it without a time limit.
    void clean();

    // With forward set: a secondary sends each positional argument (or "show" when there is
    // none) to the primary; a primary emits receivedMessage with instance id 0 for each of its
    // own. With forward clear: a primary emits receivedMessage(0, "") to run what is waiting.
    // Nothing here acts on the texts: the command interpreter connected to receivedMessage does.
    void sendCommand(bool forward);
    QString getTestInstanceId() const;

    // Runs the callable in the SDK thread and blocks until it has run, serving the calling
    // thread's events meanwhile. Called in the SDK thread it runs at once.
    template <typename Func>
    void postModelSync(Func &&callable) {
        QObject *target = m_thread ? m_thread->getThreadId() : nullptr;
        if (!target || QThread::currentThread() == target->thread()) {
            callable();
            return;
        }
        std::atomic_bool done{false};
        QMetaObject::invokeMethod(
            target,
            [&callable, &done]() {
                callable();
                done = true;
            },
            Qt::AutoConnection);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // SDK thread. Whether the account may register again: it needs parameters and an identity
    // with user and domain. Minimal placeholder: the line-secret broker of the sign-in issue
    // adds its own check of the stored secret here.
    bool canRefreshAccount(const std::shared_ptr<tavrel::Account> &account) const;

    // The desktop notifier; null until the UI has been built. Read from the SDK thread, set once
    // in the GUI thread while the UI is built (the application keeps ownership).
    Notifier *getNotifier() const { return m_notifier.load(); }
    void setNotifier(Notifier *notifier) { m_notifier.store(notifier); }

    // Shared with the SDK thread, which reads the new-calls-blocked flag without a lock.
    std::shared_ptr<UpdateCallPolicy> getUpdateCallPolicy() const { return m_updateCallPolicy; }

    // The application-wide account list (rows are AccountCore objects); null until set. GUI
    // thread. Placeholder of the accounts issue, which builds and sets the list.
    QSharedPointer<ListProxy> getAccountList() const { return m_accountList; }
    void setAccountList(const QSharedPointer<ListProxy> &list) { m_accountList = list; }
    // Asks every AccountCore row of the account list for the presence, as automatic (neither
    // user-initiated nor a reset); other rows are skipped. GUI thread.
    void setAccountsPresence(TavrelEnums::Presence presence);

    // The main window, once QML has built it; GUI thread. Placeholder of the window handling:
    // only stored here.
    QObject *getMainWindow() const;
    void setMainWindow(QObject *window);

    // What crash reporting starts or withdraws with, for the given consent: only the consent
    // differs between the two answers. Any thread (reads fixed locations only).
    static SentryReporter::Options sentryOptions(bool enabled);

private:
    // The command-line arguments after the program name.
    QStringList positionalArguments() const;

    QPointer<Thread> m_thread;
    QPointer<QObject> m_mainWindow;
    QSharedPointer<ListProxy> m_accountList;
    std::shared_ptr<UpdateCallPolicy> m_updateCallPolicy = std::make_shared<UpdateCallPolicy>();
    QString m_testInstanceId;
    std::atomic<Notifier *> m_notifier{nullptr};
};
