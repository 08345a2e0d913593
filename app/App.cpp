#include "App.h"

#include "core/account/AccountCore.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "tool/crash/SentryGate.h"

#include <QDir>
#include <QStandardPaths>
#include <QMessageBox>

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

bool App::initCore() {
    Thread::mustBeInMainThread(log().arg(u"bool App::initCore()"_qs));
    std::shared_ptr<CoreModel> coreModel = CoreModel::getInstance();
    if (coreModel)
        qInfo().noquote() << log().arg(u"CoreModel already exists, juste start core"_qs);
    else
        coreModel = CoreModel::create(QString(), m_thread);
    // Account presence follows the number of calls; the request comes from the SDK thread.
    if (coreModel)
        connect(coreModel.get(), &CoreModel::accountsPresenceRequested, this, &App::setAccountsPresence,
                Qt::UniqueConnection);
    QObject *context = m_thread ? m_thread->getThreadId() : nullptr;
    if (!context) {
        qCritical().noquote() << log().arg(u"the SDK thread does not run: the core cannot start"_qs);
        return false;
    }
    bool started = false;
    bool storageReady = false;
    QString failure;
    QMetaObject::invokeMethod(
        context,
        [&coreModel, &started, &storageReady, &failure] {
            // Before the core starts, so that no library being replaced is loaded.
            ToolModel::updateCodecs();
            started = coreModel->start();
            if (!started) {
                // A storage refusal has its own text; a later failure has the start's own.
                storageReady = coreModel->storageReady();
                failure = storageReady ? coreModel->startFailureMessage() : coreModel->storageFailureMessage();
                return;
            }
            ToolModel::loadDownloadedCodecs();
            coreModel->setPathsAfterCreation();
        },
        Qt::BlockingQueuedConnection);
    if (!started) {
        QMessageBox::critical(nullptr, startFailureTitle(storageReady), failure);
        exit(1);
    }
    return started;
}

QString App::startFailureTitle(bool storageReady) {
    return storageReady ? u"Phone core could not start"_qs : u"Encrypted storage unavailable"_qs;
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
    // Every argument after the program name until the start-up command-line parser exists; that
    // parser will keep options out of what is forwarded as a command.
    return QCoreApplication::arguments().mid(1);
}

void App::setAccountsPresence(TavrelEnums::Presence presence) {
    Thread::mustBeInMainThread(log().arg(u"setAccountsPresence"_qs));
    if (!m_accountList)
        return;
    for (const auto &account : m_accountList->getSharedList<AccountCore>())
        if (account)
            emit account->lSetPresence(presence, false, false);
}

QObject *App::getMainWindow() const {
    return m_mainWindow.data();
}

void App::setMainWindow(QObject *window) {
    m_mainWindow = window;
}

SentryReporter::Options App::sentryOptions(bool enabled) {
    SentryReporter::Options options;
    options.dsn = SentryGate::compiledDsn();
    options.consent = enabled;
    options.databasePath =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("sentry"));
    options.handlerPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("crashpad_handler"));
    options.release = QStringLiteral(RURU_VERSION);
    options.environment = QStringLiteral("beta");
    return options;
}
