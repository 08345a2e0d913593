// One participant of a conference or a conversation as the UI sees it; GUI thread (made in the SDK thread).
// MINIMAL PLACEHOLDER of the conferences issue: a snapshot of the participant's address, names
// and flags, read once in the SDK thread. The conferences issue completes it.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/Participant.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

class ParticipantCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    // The address as a URI without display name.
    Q_PROPERTY(QString sipAddress READ getSipAddress CONSTANT)
    Q_PROPERTY(QString displayName READ getDisplayName CONSTANT)
    // The user part of the address.
    Q_PROPERTY(QString username READ getUsername CONSTANT)
    Q_PROPERTY(bool isMe READ isMe CONSTANT)
    // The administrator flag when the object was made.
    Q_PROPERTY(bool isAdmin READ isAdmin CONSTANT)

public:
    // SDK thread; null for a null participant. The object is moved to the application's thread.
    // The conference's own local participant is the local user whatever its address says.
    static QSharedPointer<ParticipantCore> create(const std::shared_ptr<tavrel::Participant> &participant,
                                                  bool isLocal = false);
    // Any thread: a participant known only by its address (a pending invitation, a stand-in).
    static QSharedPointer<ParticipantCore> create(const QString &sipAddress, const QString &displayName,
                                                  const QString &username, bool isMe, bool isAdmin);
    explicit ParticipantCore(bool admin);

    QString getSipAddress() const { return m_sipAddress; }
    QString getDisplayName() const { return m_displayName; }
    QString getUsername() const { return m_username; }
    bool isMe() const { return m_isMe; }
    bool isAdmin() const { return m_admin; }

private:
    QString m_sipAddress;
    QString m_displayName;
    QString m_username;
    bool m_isMe = false;
    bool m_admin = false;
};
