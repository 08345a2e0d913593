// The SDK-thread wrapper of one contact of the address book, with its cached full name; SDK thread.
// MINIMAL PLACEHOLDER of the contacts subsystem: only what the call history uses of a contact
// (the full name, the SIP addresses, the wrapped contact, the name-change signal). It does not
// listen to the contact yet, so fullNameChanged is not emitted; the contacts subsystem replaces
// this file with the real model.
#pragma once

#include "sdk/Address.h"
#include "sdk/Friend.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QString>
#include <list>
#include <memory>

class FriendModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Gives the contact the name only when it has none (an empty name changes nothing).
    FriendModel(const std::shared_ptr<tavrel::Friend> &contact, const QString &name = QString(),
                QObject *parent = nullptr);

    QString getFullName() const { return m_fullName; }
    std::list<std::shared_ptr<const tavrel::Address>> getAddresses() const;
    std::shared_ptr<tavrel::Friend> getFriend() const { return m_friend; }

signals:
    void fullNameChanged(const QString &fullName);

private:
    std::shared_ptr<tavrel::Friend> m_friend;
    QString m_fullName;
};
