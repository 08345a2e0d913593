// The QML handle of one contact object: holds it, owned by the QML engine; GUI thread.
// Part of the contacts placeholder (see FriendCore.h).
#pragma once

#include "core/friend/FriendCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

// A new handle is made for every place that gives a contact to QML; it keeps the contact
// object alive while QML holds it.
class FriendGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(FriendCore *core READ getCore CONSTANT)

public:
    // Any thread; a handle made in the SDK thread moves to the application's thread.
    explicit FriendGui(QSharedPointer<FriendCore> contact);
    ~FriendGui() override;

    FriendCore *getCore() const { return m_contact.data(); }
    QSharedPointer<FriendCore> getSharedCore() const { return m_contact; }

private:
    QSharedPointer<FriendCore> m_contact;
};
