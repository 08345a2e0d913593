/*
 * Connects the program to a simulator and drives it from outside through environment variables.
 * The DemoRun functions share one source, DemoSimulator::servers(): while it is empty, prepare and
 * adjustUpdater return without changes and platformBaseUrl gives back the caller's fallback.
 * DemoSignIn polls the window until the login page is current, asks for one sign-in and deletes
 * itself. DemoCommands cuts the FIFO's bytes into lines and passes them to CliModel, while
 * DemoIncomingCalls turns a notifier signal into a calls window. These last two live as long as
 * their parent.
 */
#include "DemoRun.h"
#include "DemoInspector.h"
#include "DemoUpdateInstaller.h"

#include "app/App.h"
#include "app/CliModel.h"
#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/login/LoginPage.h"
#include "core/update/UpdateSigningKey.h"
#include "model/edge/EdgeListSigningKey.h"
#include "tool/Utils.h"
#include "tool/demo/DemoSimulator.h"
#include "tool/notification/Notifier.h"

#include <QFile>
#include <QQuickItem>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString LogPrefix = u"[DemoRun] "_s;

// The first stack view under the item, depth first: the window's pages.
QObject *findStackView(QQuickItem *item) {
    if (!item)
        return nullptr;
    // Matched by class name through the meta-object, so a type derived from the stack view counts
    // too. The search follows childItems, the visual tree, not the QObject children.
    if (item->inherits("QQuickStackView"))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QObject *found = findStackView(child))
            return found;
    return nullptr;
}

} // namespace

namespace DemoRun {

void prepare() {
    const auto &simulator = DemoSimulator::servers();
    if (!simulator)
        return;
    // fromPath gives an empty list for a missing or unreadable file. With a simulator named but no
    // certificate the start ends here, rather than failing later at the first TLS connection.
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(simulator->caFile);
    if (authority.isEmpty())
        qFatal("%s", qPrintable(LogPrefix + u"no certificate in %1"_s.arg(simulator->caFile)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(authority);
    // The default configuration is copied into connections as they are created, so those made
    // earlier would not know the added authority.
    QSslConfiguration::setDefaultConfiguration(tls);
    EdgeListSigningKey::setForTests(simulator->signingKey);
    qInfo().noquote() << LogPrefix + u"pointed at the simulator on %1"_s.arg(simulator->platform.toString());
}

void adjustUpdater(UpdateCore::Options &options, std::unique_ptr<IUpdateInstaller> &installer) {
    const auto &simulator = DemoSimulator::servers();
    if (!simulator)
        return;
    // The slash is cut from the end of the path: a base ending in "/updates/" becomes one ending
    // in "/updates".
    options.baseUrl = simulator->updateBase.toString(QUrl::StripTrailingSlash);
    options.disabled = App::updateDisabled();
    UpdateSigningKey::setForTests(simulator->signingKey);
    installer = std::make_unique<DemoUpdateInstaller>();
    qInfo().noquote() << LogPrefix
            + u"updates from the simulator's release service %1 (%2)"_s.arg(options.baseUrl, options.disabled ? u"off"_s : u"on"_s);
}

QUrl platformBaseUrl(const QUrl &fallback) {
    const auto &simulator = DemoSimulator::servers();
    return simulator ? simulator->platform : fallback;
}

void startInspectorIfAsked(QObject *parent) {
    DemoInspector::startIfAsked(parent);
}

} // namespace DemoRun

void DemoSignIn::startIfAsked(QQmlEngine *engine, QQuickWindow *window, QObject *parent) {
    const QString path = qEnvironmentVariable("RURU_DEMO_SIGN_IN");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << LogPrefix + u"cannot read the sign-in file"_s;
        return;
    }
    // "anna\npw\n" splits into "anna", "pw" and an empty third part, which is ignored; hence the
    // test for fewer than two parts, not for exactly two.
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Removed before the contents are checked, so a file with a missing line is gone as well and
    // cannot be read a second time.
    file.remove();
    if (lines.size() < 2 || lines.at(0).isEmpty() || lines.at(1).isEmpty()) {
        qWarning().noquote() << LogPrefix + u"the sign-in file needs a user and a password"_s;
        return;
    }
    new DemoSignIn(QString::fromUtf8(lines.at(0)), QString::fromUtf8(lines.at(1)), engine, window, parent);
}

DemoSignIn::DemoSignIn(const QString &user, const QString &password, QQmlEngine *engine, QQuickWindow *window,
                       QObject *parent)
    : QObject(parent), m_user(user), m_password(password), m_engine(engine), m_window(window) {
    // Polled rather than signalled: the stack view may not exist yet when the timer starts, and
    // tick simply returns until it does.
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &DemoSignIn::tick);
    m_timer.start();
}

void DemoSignIn::tick() {
    QObject *stack = m_window ? findStackView(m_window->contentItem()) : nullptr;
    QObject *page = stack ? stack->property("currentItem").value<QObject *>() : nullptr;
    if (!page || page->objectName() != u"loginPage"_s)
        return;
    // Stopped before the attempt, so there is just one, whether or not it succeeds.
    m_timer.stop();
    bool asked = signInThroughFields(page);
    if (!asked) {
        // The fallback needs the engine, still alive, and a registered type: qmlTypeId gives -1
        // for an unknown one, and the singleton is then not looked up.
        const int typeId = m_engine ? qmlTypeId("Tavrel", 1, 0, "LoginPageCpp") : -1;
        if (auto *login = typeId >= 0 ? qobject_cast<LoginPage *>(m_engine->singletonInstance<QObject *>(typeId))
                                      : nullptr) {
            login->signIn(m_user, m_password);
            asked = true;
        }
    }
    if (asked)
        qInfo().noquote() << LogPrefix + u"sign-in asked"_s;
    else
        qWarning().noquote() << LogPrefix + u"no sign-in page to sign in through"_s;
    m_password.fill(u'\0');
    deleteLater();
}

bool DemoSignIn::signInThroughFields(QObject *page) {
    auto *user = page->findChild<QObject *>(u"usernameField"_s);
    auto *password = page->findChild<QObject *>(u"passwordField"_s);
    auto *connect = page->findChild<QObject *>(u"connectButton"_s);
    if (!user || !password || !connect)
        return false;
    user->setProperty("text", m_user);
    password->setProperty("text", m_password);
    // False when the button has no invokable "clicked"; tick then takes the singleton's route,
    // with the fields already filled in.
    return QMetaObject::invokeMethod(connect, "clicked");
}

void DemoCommands::startIfAsked(QObject *parent) {
    const QByteArray path = qgetenv("RURU_DEMO_COMMANDS");
    if (path.isEmpty())
        return;
    // Read and write: the FIFO stays open when the launcher's writer closes.
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    // The type is checked on the opened descriptor, not on the path, so what was checked is what
    // will be read. A failed open leaves -1, which must not be closed.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        qWarning().noquote() << LogPrefix + u"RURU_DEMO_COMMANDS is not a FIFO"_s;
        return;
    }
    new DemoCommands(fd, parent);
}

DemoCommands::DemoCommands(int fd, QObject *parent)
    : QObject(parent), m_fd(fd), m_notifier(fd, QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &DemoCommands::readLines);
}

DemoCommands::~DemoCommands() {
    ::close(m_fd);
}

void DemoCommands::readLines() {
    char buffer[512];
    ssize_t got = 0;
    // The descriptor does not block, so read returns -1 once the FIFO is drained and the loop ends
    // without holding up the GUI thread.
    while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0)
        m_pending.append(buffer, qsizetype(got));
    qsizetype end = 0;
    // One read may hold several lines or a part of one: after "call a\ncal" the first line runs
    // and "cal" waits in m_pending for its newline.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString text = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        // The line has already left the buffer, so one that arrives while there is no model is
        // dropped, not kept. The lambda asks for the instance again because it may run later, in
        // the model's thread.
        const auto cli = CliModel::getInstance();
        if (text.isEmpty() || !cli)
            continue;
        // As a hand-over from a later start: run by the command model in its thread.
        QMetaObject::invokeMethod(cli.get(), [text] {
            if (const auto model = CliModel::getInstance())
                model->executeCommand(text);
        });
    }
}

void DemoIncomingCalls::start(App *app) {
    if (app)
        new DemoIncomingCalls(app);
}

DemoIncomingCalls::DemoIncomingCalls(App *app) : QObject(app), m_app(app) {
    if (Notifier *notifier = app->getNotifier())
        // Once the call's popup is drawn: built before, the calls window held the popup's first
        // frame back by the whole of its build.
        connect(notifier, &Notifier::callOnScreen, this, [this](const QString &callId) { showAnnounced(callId, 20); });
    else
        qWarning().noquote() << LogPrefix + u"no notifier: incoming calls are not shown in the calls window"_s;
}

void DemoIncomingCalls::showAnnounced(const QString &callId, int triesLeft) {
    // A call announced again stops here, as does a retry still pending after another one has shown
    // the call.
    if (callId.isEmpty() || m_shown.contains(callId))
        return;
    const auto list = m_app->getCallList();
    const auto call = list ? list->findCallByCallId(callId) : nullptr;
    if (!call) {
        // Starting from 20, the list is asked up to 21 times, 50 ms apart, so for about a second.
        // With this object as the timer's context, a pending retry is dropped when it is
        // destroyed.
        if (triesLeft > 0)
            QTimer::singleShot(50, this, [this, callId, triesLeft] { showAnnounced(callId, triesLeft - 1); });
        return;
    }
    // The call may have been answered or ended during the wait; it then opens no window.
    if (call->getDir() != TavrelEnums::CallDir::Incoming || call->getState() != TavrelEnums::CallState::IncomingReceived)
        return;
    m_shown.insert(callId);
    auto *handle = new CallGui(call);
    QObject *window = m_app->getOrCreateCallsWindow(QVariant::fromValue(handle));
    if (!window) {
        // Without a window nothing has taken the handle over, so it is freed here.
        delete handle;
        return;
    }
    qInfo().noquote() << LogPrefix + u"an incoming call rings: shown in the calls window"_s;
    Utils::showCallsWindow(window);
}
