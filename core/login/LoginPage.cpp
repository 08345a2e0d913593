/*
 * Signs a user in for the login page, by one of two paths. signIn() leaves the attempt to
 * m_controller, which was given signInOnEdge() to carry it out; login() takes explicit server
 * settings, runs an AccountManager itself and writes the outcome into the same controller. Both
 * paths post their work to the CoreModel's thread and make a new manager for the attempt. The
 * page's getters read the controller, whose change signals are passed on as the page's own.
 */
#include "LoginPage.h"

#include "model/auth/AccountManager.h"
#include "model/auth/SignInOutcome.h"
#include "model/core/CoreModel.h"
#include "model/edge/EdgeService.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(LoginPage)

LoginPage::LoginPage(QObject *parent)
    : QObject(parent), m_controller(&LoginPage::signInOnEdge, [] { return signInLocalOnline(); }) {
    Thread::mustBeInMainThread(getClassName());
    connect(&m_controller, &LoginPageController::registrationStateChanged, this, &LoginPage::registrationStateChanged);
    connect(&m_controller, &LoginPageController::errorMessageChanged, this, &LoginPage::errorMessageChanged);
    connect(&m_controller, &LoginPageController::reasonChanged, this, &LoginPage::reasonChanged);
    connect(&m_controller, &LoginPageController::busyChanged, this, &LoginPage::busyChanged);
}

LoginPage::~LoginPage() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}

TavrelEnums::RegistrationState LoginPage::registrationState() const {
    // The cast copies the number, so the controller's states, TavrelEnums and the SDK's enum must
    // keep equal values for equal states.
    return TavrelEnums::RegistrationState(m_controller.registrationState());
}

QString LoginPage::errorMessage() const {
    return m_controller.errorMessage();
}

bool LoginPage::busy() const {
    return m_controller.busy();
}

bool LoginPage::badIds() const {
    return m_controller.badIds();
}

void LoginPage::signIn(const QString &username, const QString &password) {
    Thread::mustBeInMainThread(log().arg(Q_FUNC_INFO));
    m_controller.signIn(username, password);
}

void LoginPage::resetAfterSignOut() {
    m_controller.resetAfterSignOut();
}

// Returns before the attempt has begun: it is queued to the model's thread, and each of the
// manager's reports comes back queued to the page's thread.
void LoginPage::login(const QString &username, const QString &password, const QString &displayName,
                      const QString &domain, TavrelEnums::TransportType transportType, const QString &registrarUri,
                      const QString &outboundProxyAddress, const QString &connectionId) {
    Thread::mustBeInMainThread(log().arg(Q_FUNC_INFO));
    setErrorMessage(QString());
    const auto model = CoreModel::getInstance();
    if (!model)
        return;
    QPointer<LoginPage> page(this);
    QMetaObject::invokeMethod(
        model.get(),
        [page, username, password, displayName, domain, transportType, registrarUri, outboundProxyAddress, connectionId] {
            auto *manager = new AccountManager();
            // The handler runs on the GUI thread: the page is its context.
            if (page) {
                auto ended = std::make_shared<bool>(false);
                connect(manager, &AccountManager::registrationStateChanged, page.data(),
                        [page, manager, ended](tavrel::RegistrationState state, tavrel::Reason reason, const QString &text) {
                            // Reports queued after the end name a manager already released.
                            if (!page || *ended)
                                return;
                            page->setRegistrationState(TavrelEnums::RegistrationState(int(state)));
                            // Set anew by each report, so one with another reason clears the flag
                            // again.
                            page->m_controller.setBadIds(reason == tavrel::Reason::Forbidden);
                            if (state == tavrel::RegistrationState::Failed) {
                                // A failure shows one of three texts. The offline text is kept as
                                // it came, an unknown text with another reason than Forbidden
                                // becomes the retrying text, and Forbidden gives the
                                // wrong-credentials text whatever came with it.
                                const QString retrying = presentedSignInText(PresentedSignIn::Retrying);
                                QString message = text;
                                if (text != presentedSignInText(PresentedSignIn::WrongCredentials) &&
                                    text != presentedSignInText(PresentedSignIn::Offline) && text != retrying)
                                    message = retrying;
                                if (reason == tavrel::Reason::Forbidden)
                                    message = presentedSignInText(PresentedSignIn::WrongCredentials);
                                page->setErrorMessage(message);
                            }
                            if (state == tavrel::RegistrationState::Ok || state == tavrel::RegistrationState::Cleared ||
                                state == tavrel::RegistrationState::Failed) {
                                *ended = true;
                                // Called from the GUI thread, but the deletion takes place in the
                                // thread the manager was made in.
                                manager->deleteLater();
                            }
                        });
            }
            QString error;
            const bool started = manager->login(username, password, displayName, domain,
                                                tavrel::TransportType(int(transportType)), &error, registrarUri,
                                                outboundProxyAddress, connectionId, false);
            if (!started) {
                // The attempt did not start: the error text, the None report and the release are
                // queued in this order, and the GUI thread serves them in the same order.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [page, error] {
                        if (page)
                            page->setErrorMessage(error);
                    },
                    Qt::QueuedConnection);
                // None is not an ending state: the handler above updates the page but leaves the
                // manager to the release below.
                emit manager->registrationStateChanged(tavrel::RegistrationState::None, tavrel::Reason::None, QString());
                // Released after the queued None report has been served on the GUI thread.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [manager] { manager->deleteLater(); }, Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

void LoginPage::setRegistrationState(TavrelEnums::RegistrationState state) {
    Thread::mustBeInMainThread(log().arg(Q_FUNC_INFO));
    m_controller.setRegistrationState(int(state));
}

void LoginPage::setErrorMessage(const QString &message) {
    m_controller.setErrorMessage(message);
}

// Static and without a page: the outcome is told through completion alone, which can be called
// several times in one attempt, once per report up to the ending one.
void LoginPage::signInOnEdge(const QString &user, const QString &secret, LoginPageController::Completion completion) {
    const auto model = CoreModel::getInstance();
    if (!model) {
        completion(LoginPageController::Failed, false, QString());
        return;
    }
    QMetaObject::invokeMethod(
        model.get(),
        [user, secret, completion] {
            EdgeService::selectForSignIn([user, secret, completion](std::optional<Edge> edge) {
                if (!edge) {
                    completion(LoginPageController::Failed, false, QString());
                    return;
                }
                auto *manager = new AccountManager();
                // deleteLater() does not delete at once; a report that arrives in between finds
                // true here and is dropped.
                auto ended = std::make_shared<bool>(false);
                // Copied because the handler outlives this callback and its edge.
                const QString edgeName = edge->name;
                connect(manager, &AccountManager::registrationStateChanged, manager,
                        [manager, completion, edgeName, ended](tavrel::RegistrationState state, tavrel::Reason reason,
                                                               const QString &text) {
                            if (*ended)
                                return;
                            if (state == tavrel::RegistrationState::Ok || state == tavrel::RegistrationState::Failed) {
                                *ended = true;
                                // A failed or cleared attempt leaves the remembered edge as it
                                // was.
                                if (state == tavrel::RegistrationState::Ok)
                                    EdgeService::rememberEdge(edgeName);
                            } else if (state == tavrel::RegistrationState::Cleared) {
                                *ended = true;
                            }
                            // The ending report is passed on too, so the manager is released only
                            // after this call. Failed with Forbidden arrives as Failed, true and
                            // the report's text.
                            completion(LoginPageController::State(int(state)), reason == tavrel::Reason::Forbidden, text);
                            if (*ended)
                                manager->deleteLater();
                        });
                QString error;
                // An attempt that could not start is ended here, with the error text loginToEdge()
                // gave.
                if (!manager->loginToEdge(user, secret, *edge, &error)) {
                    manager->deleteLater();
                    completion(LoginPageController::Failed, false, error);
                }
            });
        },
        Qt::QueuedConnection);
}
