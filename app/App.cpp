#include "App.h"

#include <QDir>

DEFINE_ABSTRACT_OBJECT(App)

namespace {
// Secondaries forward their command, the modes select the session bus, and the time-out is
// carried along unused by the base class.
constexpr bool AllowSecondary = true;
constexpr int SingleModes = 0x19;
constexpr int SingleTimeout = 1000;
// The bus default time-out for each forwarded message.
constexpr int ForwardTimeout = -1;
} // namespace

App::App(int &argc, char *argv[], const QString &testInstanceId)
    : SingleApplication(argc, argv, AllowSecondary, SingleApplication::Modes::fromInt(SingleModes), SingleTimeout,
                        testInstanceId),
      m_testInstanceId(testInstanceId) {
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

void App::sendCommand(bool forward) {
    const QStringList arguments = positionalArguments();
    if (!forward) {
        if (isPrimary()) {
            qDebug().noquote() << log().arg(u"Run waiting process"_qs);
            emit receivedMessage(0, QByteArray());
        }
        return;
    }
    if (isSecondary()) {
        if (arguments.isEmpty()) {
            qDebug().noquote() << log().arg(u"No arguments. Sending show command"_qs);
            sendMessage(QByteArrayLiteral("show"), ForwardTimeout, SingleApplication::DefaultSend);
            return;
        }
        for (const QString &argument : arguments)
            sendMessage(argument.toLocal8Bit(), ForwardTimeout, SingleApplication::DefaultSend);
        return;
    }
    for (const QString &argument : arguments)
        emit receivedMessage(0, argument.toLocal8Bit());
}

QString App::getTestInstanceId() const {
    return m_testInstanceId;
}

QStringList App::positionalArguments() const {
    // TODO(issue 5): take the positional arguments from the start-up command-line parser once it
    // exists, so that options are not forwarded as commands.
    return QCoreApplication::arguments().mid(1);
}

QObject *App::getMainWindow() const {
    return m_mainWindow.data();
}

void App::setMainWindow(QObject *window) {
    m_mainWindow = window;
}
