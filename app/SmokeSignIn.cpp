/*
 * Runs a state machine on a timer: each tick reads the name of the page shown and either moves to
 * the next phase, keeps waiting or fails on a time limit. Work on the core and the keychain is
 * posted to the model's thread, and its results come back as queued calls that are dropped when
 * the phase has moved on. The path is login page, sign-in, main page, sign-out, keychain check,
 * done. A failure in any phase goes through fail(), which leads straight to done. A replacement
 * clock has to be set before start(), because phase times are differences of its readings.
 */
#include "SmokeSignIn.h"

#include "app/App.h"
#include "core/account/AccountList.h"
#include "core/login/LoginPage.h"
#include "model/auth/AccountManager.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "model/core/SecurityPolicy.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "tool/thread/Thread.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTickMs = 100;
// Counted from entering the main-page phase, not from the moment the page shows.
constexpr qint64 kMainPageSettleMs = 1000;
// With a pause of 250 ms between reads, this window allows at most about 40 of them. The longer
// limit below covers a read whose result does not come back at all.
constexpr qint64 kKeychainRetryWindowMs = 10000;
constexpr qint64 kKeychainLimitMs = 30000;
constexpr int kKeychainRetryMs = 250;

// Limits are in milliseconds and count from the latest enter(), so each phase gets its full time
// however long the earlier ones took. A negative value switches the check in tick() off.
qint64 phaseLimit(SmokeSignIn::Phase phase) {
    switch (phase) {
    case SmokeSignIn::Phase::LoginPage:
        return 75000;
    case SmokeSignIn::Phase::SignIn:
    case SmokeSignIn::Phase::MainPage:
    case SmokeSignIn::Phase::SignOut:
        return 20000;
    default:
        return -1; // the keychain check runs on its own clock; "done" waits for nothing
    }
}

// The first stack view under the item, depth first.
QObject *findStackView(QQuickItem *item) {
    if (!item)
        return nullptr;
    // Matching by class name through the meta-object needs no private Qt Quick header.
    if (item->inherits("QQuickStackView"))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QObject *found = findStackView(child))
            return found;
    return nullptr;
}

// A throw-away password: never shown, logged or used against a server.
QString throwAwayPassword() {
    auto *random = QRandomGenerator::system();
    // Two 64-bit draws in hexadecimal give up to 32 digits; leading zeros are dropped, so the
    // length varies.
    return u"smoke-"_s + QString::number(random->generate64(), 16) + QString::number(random->generate64(), 16);
}

} // namespace

bool SmokeSignIn::requested(const QStringList &arguments, const QString &testInstanceId) {
    return !testInstanceId.trimmed().isEmpty() && arguments.contains(u"--"_s + QLatin1String(kOption));
}

// "Run_7 A" becomes "run-7-a" and then "smoke-run-7-a"; "smoke-x" stays as it is, and an empty id
// gives "smoke-run". Each character outside a-z, 0-9 and "-" is replaced by one "-", so different
// ids can give the same name.
QString SmokeSignIn::username(const QString &testInstanceId) {
    static const QRegularExpression other(u"[^a-z0-9-]"_s);
    QString name = testInstanceId.toLower();
    name.replace(other, u"-"_s);
    if (name.isEmpty())
        name = u"run"_s;
    if (!name.startsWith(u"smoke-"_s))
        name.prepend(u"smoke-"_s);
    return name;
}

QString SmokeSignIn::phaseName(Phase phase) {
    switch (phase) {
    case Phase::LoginPage:
        return u"login-page"_s;
    case Phase::SignIn:
        return u"sign-in"_s;
    case Phase::MainPage:
        return u"main-page"_s;
    case Phase::SignOut:
        return u"sign-out"_s;
    case Phase::KeychainCheck:
        return u"keychain-check"_s;
    case Phase::Done:
        return u"done"_s;
    }
    return QString();
}

SmokeSignIn::SmokeSignIn(const QString &testInstanceId, QQmlEngine *engine, QQuickWindow *window, QObject *parent)
    : QObject(parent), m_username(username(testInstanceId)),
      m_keyId(lineSecretKeyId(m_username, QLatin1String(kDomain))), m_engine(engine), m_window(window) {
    // The timer is shared because std::function must be copyable; copies of the clock then count
    // from the same start.
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    m_clock = [monotonic] { return monotonic->elapsed(); };
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &SmokeSignIn::tick);
}

void SmokeSignIn::setClock(Clock clock) {
    // An empty function is ignored, since calling one would throw at the next reading of the
    // clock.
    if (clock)
        m_clock = std::move(clock);
}

void SmokeSignIn::start() {
    enter(Phase::LoginPage);
    m_timer.start();
}

void SmokeSignIn::enter(Phase phase) {
    m_phase = phase;
    m_phaseStart = m_clock();
    if (phase == Phase::Done)
        m_timer.stop();
}

void SmokeSignIn::report(const QString &text) {
    qInfo().noquote() << u"[QuilletSmoke] "_s + text;
}

void SmokeSignIn::fail(const QString &reason) {
    // Done is final: a second failure, such as a late queued one after a timeout, is neither
    // reported nor signalled again, so finished() is emitted once.
    if (m_phase == Phase::Done)
        return;
    report(u"failed="_s + reason);
    enter(Phase::Done);
    emit finished(false);
}

QString SmokeSignIn::currentPageName() const {
    if (!m_window)
        return QString();
    const QMetaObject *meta = m_window->metaObject();
    const int index = meta->indexOfMethod("currentPageName()");
    // A QML function without a declared return type appears with a QVariant result, which the
    // return argument has to match. The call is direct because a queued one could not hand a value
    // back. When the window has no such function or the call fails, the object name of the stack's
    // current item serves instead.
    if (index >= 0 && meta->method(index).returnType() == QMetaType::QVariant) {
        QVariant name;
        if (meta->method(index).invoke(m_window.data(), Qt::DirectConnection, Q_RETURN_ARG(QVariant, name)))
            return name.toString();
    }
    const QObject *page = currentPage();
    return page ? page->objectName() : QString();
}

QObject *SmokeSignIn::currentPage() const {
    if (!m_window)
        return nullptr;
    QObject *stack = findStackView(m_window->contentItem());
    return stack ? stack->property("currentItem").value<QObject *>() : nullptr;
}

// Branches that return skip the time limit at the end; those that break, because their page or
// condition is not there yet, run into it.
void SmokeSignIn::tick() {
    const QString name = currentPageName();
    switch (m_phase) {
    case Phase::LoginPage:
        if (name == u"loginPage"_s) {
            App *app = App::getInstance();
            // Checked before any account is made, so a run with edge networking on ends without
            // touching the core or the keychain.
            if (!app || app->edgeNetworkingEnabled()) {
                fail(u"edge-network-on"_s);
                return;
            }
            report(u"edge-network=off"_s);
            // The phase changes before the work is posted: the next tick then cannot post it a
            // second time, and signedInOnGuiThread() accepts its result in this phase alone.
            enter(Phase::SignIn);
            const auto model = CoreModel::getInstance();
            if (!model) {
                fail(u"add-account"_s);
                return;
            }
            QMetaObject::invokeMethod(model.get(), [self = QPointer<SmokeSignIn>(this)] {
                if (self)
                    self->signInOnModelThread();
            });
            return;
        }
        // The main page at this point means that the profile was already past the login page, so
        // the check would not be testing its own line.
        if (name == u"mainPage"_s) {
            fail(u"profile-not-empty"_s);
            return;
        }
        break;
    case Phase::MainPage:
        if (name == u"mainPage"_s && phaseElapsed() >= kMainPageSettleMs) {
            App *app = App::getInstance();
            const auto accounts = app ? app->getAccountList() : nullptr;
            if (accounts && accounts->getCount() > 0) {
                clickSignOut();
                return;
            }
        }
        break;
    case Phase::SignOut:
        if (name == u"loginPage"_s) {
            enter(Phase::KeychainCheck);
            // The keychain check is timed from here, for both the retry window and the overall
            // limit.
            m_keychainStart = m_clock();
            const auto model = CoreModel::getInstance();
            if (!model) {
                fail(u"keychain-backend"_s);
                return;
            }
            QMetaObject::invokeMethod(model.get(), [self = QPointer<SmokeSignIn>(this)] {
                if (self)
                    self->countAccountsAndReadBack();
            });
            return;
        }
        break;
    case Phase::KeychainCheck:
        // Catches a read that never reports back; the retry window is examined only when a result
        // arrives.
        if (keychainElapsed() > kKeychainLimitMs)
            fail(u"keychain-check-timeout"_s);
        return;
    case Phase::SignIn:
    case Phase::Done:
        break;
    }
    const qint64 limit = phaseLimit(m_phase);
    // A sign-in phase entered at 5000 ms fails on the first tick after 25000 ms; at exactly 25000
    // it still waits.
    if (limit >= 0 && phaseElapsed() > limit) {
        App *app = App::getInstance();
        const QString core = app && app->getCoreStarted() ? u"started"_s : u"starting"_s;
        report(u"waiting core="_s + core + u" page="_s + (name.isEmpty() ? u"none"_s : name));
        fail(phaseName(m_phase) + u"-timeout"_s);
    }
}

// Runs on the SDK thread; touches only what this object copied before and posts results back.
void SmokeSignIn::signInOnModelThread() {
    Thread::mustBeInTavrelThread(u"[SmokeSignIn] sign-in"_s);
    const QPointer<SmokeSignIn> self(this);
    const QString user = m_username;
    const QString keyId = m_keyId;
    // Failures are queued to the GUI thread by method name, because fail() changes the phase and
    // stops the timer there.
    auto failed = [self] {
        QMetaObject::invokeMethod(self.data(), "fail", Qt::QueuedConnection, Q_ARG(QString, u"add-account"_s));
    };
    const auto model = CoreModel::getInstance();
    const auto core = model ? model->getCore() : nullptr;
    if (!core)
        return failed();
    auto factory = tavrel::Factory::get();
    const std::string domain = kDomain;
    auto params = core->createAccountParams();
    const auto identity = factory->createAddress("sip:" + user.toStdString() + "@" + domain);
    const auto server = securitypolicy::tlsAddress(factory->createAddress("sip:" + domain + ";transport=tls"));
    // A nonzero result of setIdentityAddress() means the identity was refused.
    if (!params || !identity || !server || params->setIdentityAddress(identity) != 0)
        return failed();
    params->setServerAddress(server);
    // Nothing is ever sent to a server.
    params->enableRegister(false);
    params->enablePublish(false);
    const auto account = core->createAccount(params);
    if (!account || core->addAccount(account) == -1)
        return failed();
    core->setDefaultAccount(account);

    AccountManager::notifyLineSecretRotated(keyId);
    QString password = throwAwayPassword();
    QList<CommitLine> lines{{keyId, passwordRecord(password), user}};
    password.fill(u'\0');
    NativeSecureKeyStore store;
    const LineSecretCommit result = commitLineSecrets(lines, store, [] {});
    lines.first().record.fill('\0');
    // The write counts as done only when this line's key is among the keys reported as written.
    const bool written = result.writtenKeys.contains(keyId);
    if (written)
        AccountManager::notifyLineSecretRotated(keyId);
    QMetaObject::invokeMethod(self.data(), "signedInOnGuiThread", Qt::QueuedConnection, Q_ARG(bool, written));
}

void SmokeSignIn::signedInOnGuiThread(bool written) {
    // A result that arrives after the phase timed out finds Done here and is dropped.
    if (m_phase != Phase::SignIn)
        return;
    if (!written) {
        fail(u"keychain-write"_s);
        return;
    }
    // An unregistered type gives a negative id and a singleton of another class gives a null cast;
    // both end as "no-login-page".
    const int typeId = m_engine ? qmlTypeId("Tavrel", 1, 0, "LoginPageCpp") : -1;
    auto *page = typeId >= 0 ? qobject_cast<LoginPage *>(m_engine->singletonInstance<QObject *>(typeId)) : nullptr;
    if (!page) {
        fail(u"no-login-page"_s);
        return;
    }
    report(u"signed-in"_s);
    // Entered before the state is set, so that whatever the state change sets off already finds
    // the main-page phase, and its time limit starts here.
    enter(Phase::MainPage);
    // The window follows LoginPageCpp to the main page.
    page->setRegistrationState(TavrelEnums::RegistrationState::Ok);
}

// findChild() follows QObject parents, which can differ from the visual tree. The search therefore
// widens from the current page to the window and then to its content item.
void SmokeSignIn::clickSignOut() {
    QObject *button = nullptr;
    if (QObject *page = currentPage())
        button = page->findChild<QObject *>(u"signOutButton"_s);
    if (!button && m_window)
        button = m_window->findChild<QObject *>(u"signOutButton"_s);
    if (!button && m_window && m_window->contentItem())
        button = m_window->contentItem()->findChild<QObject *>(u"signOutButton"_s);
    if (!button) {
        fail(u"no-sign-out-button"_s);
        return;
    }
    report(u"sign-out"_s);
    // The signal's handlers can run inside the call below, so the phase has to be right before it.
    enter(Phase::SignOut);
    QMetaObject::invokeMethod(button, "clicked");
}

void SmokeSignIn::countAccountsAndReadBack() {
    Thread::mustBeInTavrelThread(u"[SmokeSignIn] accounts"_s);
    const auto model = CoreModel::getInstance();
    const auto core = model ? model->getCore() : nullptr;
    // The count goes into the log as a word and does not decide the outcome; -1 stands for a
    // missing core.
    const int count = core ? int(core->getAccountList().size()) : -1;
    const QString word = count < 0    ? u"unknown"_s
                         : count == 0 ? u"zero"_s
                         : count == 1 ? u"one"_s
                                      : u"several"_s;
    QMetaObject::invokeMethod(this, "report", Qt::QueuedConnection, Q_ARG(QString, u"accounts="_s + word));
    readBackOnModelThread(0);
}

void SmokeSignIn::readBackOnModelThread(int attempt) {
    Thread::mustBeInTavrelThread(u"[SmokeSignIn] keychain read-back"_s);
    NativeSecureKeyStore store;
    const int status = store.read(m_keyId).status; // the secret itself is dropped at once
    QMetaObject::invokeMethod(this, "keychainReadOnGuiThread", Qt::QueuedConnection, Q_ARG(int, attempt),
                              Q_ARG(int, status));
}

void SmokeSignIn::keychainReadOnGuiThread(int attempt, int status) {
    if (m_phase != Phase::KeychainCheck)
        return;
    // The one result that passes. Other statuses, a failed read included, are tried again while
    // the window lasts, so a removal that finishes late is still seen.
    if (status == SecureKeyStore::NotFound) {
        report(u"keychain-entry=removed"_s);
        enter(Phase::Done);
        emit finished(true);
        return;
    }
    // A result at 9900 ms still starts another read at about 10150 ms, and that one decides.
    if (keychainElapsed() < kKeychainRetryWindowMs) {
        QTimer::singleShot(kKeychainRetryMs, this, [this, attempt] {
            const auto model = CoreModel::getInstance();
            // Without a model the retries end here, and the overall keychain limit in tick()
            // closes the check.
            if (!model)
                return;
            QMetaObject::invokeMethod(model.get(), [self = QPointer<SmokeSignIn>(this), attempt] {
                if (self)
                    self->readBackOnModelThread(attempt + 1);
            });
        });
        return;
    }
    // The last status picks the reason: a read that failed says nothing about the entry, while any
    // other status is reported as an entry still there.
    fail(status == SecureKeyStore::Failed ? u"keychain-backend"_s : u"keychain-entry-retained"_s);
}
