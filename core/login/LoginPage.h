// The sign-in screen's one object (QML singleton LoginPageCpp): a thin shell around the
// page controller whose sign-in lets the edge service choose an edge and signs in there; GUI
// thread.
#pragma once

#include "core/login/LoginPageController.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>

class LoginPage : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(TavrelEnums::RegistrationState registrationState READ registrationState NOTIFY registrationStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool badIds READ badIds NOTIFY reasonChanged)

public:
    explicit LoginPage(QObject *parent = nullptr);
    ~LoginPage() override;

    TavrelEnums::RegistrationState registrationState() const;
    QString errorMessage() const;
    bool busy() const;
    bool badIds() const;

    Q_INVOKABLE void signIn(const QString &username, const QString &password);
    Q_INVOKABLE void resetAfterSignOut();
    // Direct sign-in of one account without an edge (no screen calls it).
    Q_INVOKABLE void login(const QString &username = QString(), const QString &password = QString(),
                           const QString &displayName = QString(), const QString &domain = QString(),
                           TavrelEnums::TransportType transportType = TavrelEnums::TransportType::Tls,
                           const QString &registrarUri = QString(), const QString &outboundProxyAddress = QString(),
                           const QString &connectionId = QString());

    void setRegistrationState(TavrelEnums::RegistrationState state);
    void setErrorMessage(const QString &message);

signals:
    void registrationStateChanged();
    void errorMessageChanged(const QString &error);
    void reasonChanged();
    void busyChanged();

private:
    // The edge road: the attempt goes to the SDK thread, the edge service picks an edge and a
    // new account manager signs in there; its one result comes back through the completion.
    static void signInOnEdge(const QString &user, const QString &secret, LoginPageController::Completion completion);

    LoginPageController m_controller;
};
