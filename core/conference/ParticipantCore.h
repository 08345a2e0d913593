// One participant of a conference or a conversation as the UI sees it: names, address, admin and own flags, devices; GUI thread (made in the SDK thread).
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/Participant.h"

#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariantList>
#include <memory>

class CoreModel;
class ParticipantModel;

// The values are read once in the SDK thread; afterwards only contact events (the display
// name), a new SIP address (the own flag) and the setters change them. A core built by the
// constructor alone (a placeholder for an invited address) is not wired: it changes only
// through its setters.
class ParticipantCore : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT
    // The address as a URI without display name.
    Q_PROPERTY(QString sipAddress READ getSipAddress WRITE setSipAddress NOTIFY sipAddressChanged)
    Q_PROPERTY(QString displayName READ getDisplayName WRITE setDisplayName NOTIFY displayNameChanged)
    // The user part of the address.
    Q_PROPERTY(QString username READ getUsername WRITE setUsername NOTIFY usernameChanged)
    // A write changes only this copy.
    Q_PROPERTY(bool isAdmin READ isAdmin WRITE setIsAdmin NOTIFY isAdminChanged)
    Q_PROPERTY(bool isMe READ isMe NOTIFY isMeChanged)
    Q_PROPERTY(QDateTime creationTime READ getCreationTime CONSTANT)
    Q_PROPERTY(TavrelEnums::SecurityLevel securityLevel READ getSecurityLevel NOTIFY securityLevelChanged)
    Q_PROPERTY(int deviceCount READ getDeviceCount NOTIFY deviceCountChanged)
    // One map per device: "name" and "address".
    Q_PROPERTY(QList<QVariant> devices READ getParticipantDevices NOTIFY deviceChanged)

public:
    // SDK thread when a participant is given; wired, then moved to the GUI thread.
    static QSharedPointer<ParticipantCore> create(const std::shared_ptr<tavrel::Participant> &participant);
    explicit ParticipantCore(const std::shared_ptr<tavrel::Participant> &participant);
    ~ParticipantCore() override;
    void setSelf(QSharedPointer<ParticipantCore> me);

    const QString &getSipAddress() const { return m_sipAddress; }
    void setSipAddress(const QString &address);
    const QString &getDisplayName() const { return m_displayName; }
    void setDisplayName(const QString &name);
    const QString &getUsername() const { return m_username; }
    void setUsername(const QString &name);
    bool isAdmin() const { return m_isAdmin; }
    void setIsAdmin(const bool &admin);
    bool isMe() const { return m_isMe; }
    void setIsMe(bool isMe);
    QDateTime getCreationTime() const { return m_creationTime; }
    TavrelEnums::SecurityLevel getSecurityLevel() const { return m_securityLevel; }
    int getDeviceCount() const { return int(m_devices.size()); }
    QList<QVariant> getParticipantDevices() const { return m_devices; }

    // Reads the own flag again, in the SDK thread, for the current SIP address.
    void updateIsMe();
    // The first of the presentation's texts for the current address, the contact name and the
    // address's display name.
    void applyDisplayName(const QString &contactName, const QString &addressDisplayName);

public slots:
    void onEndOfInvitation();

signals:
    void sipAddressChanged();
    void displayNameChanged();
    void usernameChanged();
    void isAdminChanged();
    void isMeChanged();
    void securityLevelChanged();
    void deviceCountChanged();
    void deviceChanged();
    // Asks for invitationTimeout after that many seconds (a wired core only).
    void lStartInvitation(int seconds = 30);
    void invitationTimeout(ParticipantCore *participant);

private:
    std::shared_ptr<ParticipantModel> m_model;
    QSharedPointer<SafeConnection<ParticipantCore, ParticipantModel>> m_participantConnection;
    QSharedPointer<SafeConnection<ParticipantCore, CoreModel>> m_coreModelConnection;
    QList<QVariant> m_devices;
    QString m_displayName;
    QString m_username;
    QString m_sipAddress;
    QDateTime m_creationTime;
    bool m_isAdmin = false;
    TavrelEnums::SecurityLevel m_securityLevel = TavrelEnums::SecurityLevel::None;
    bool m_isMe = false;
};
