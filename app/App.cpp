#include "App.h"

#include <QDir>

DEFINE_ABSTRACT_OBJECT(App)

App::App(int &argc, char *argv[]) : QApplication(argc, argv) {
    QThread::currentThread()->setPriority(QThread::HighPriority);
    // Relative package paths resolve next to the executable.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    m_thread = new Thread(this);
}

App::~App() {
    clean();
}

App *App::getInstance() {
    return qobject_cast<App *>(QCoreApplication::instance());
}

Thread *App::getTavrelThread() {
    App *app = getInstance();
    return app ? app->m_thread.data() : nullptr;
}

void App::init() {
    if (!m_thread)
        return;
    if (!m_thread->isRunning())
        m_thread->start(QThread::InheritPriority);
    while (!m_thread->getThreadId())
        QThread::msleep(100);
}

void App::clean() {
    if (!m_thread)
        return;
    m_thread->exit(0);
    m_thread->wait();
    delete m_thread.data();
}

bool App::canRefreshAccount(const std::shared_ptr<tavrel::Account> &account) const {
    Thread::mustBeInTavrelThread(log().arg(QStringLiteral("canRefreshAccount")));
    const auto params = account ? account->getParams() : nullptr;
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    return identity && !identity->getUsername().empty() && !identity->getDomain().empty();
}
