// The QML handle of one contact object: holds it, owned by the QML engine; GUI thread.
#pragma once

#include "core/friend/FriendCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

// A new handle is made for every place that gives a contact to QML; it keeps the contact
// object alive, and a list's row object wired to its model, while QML holds it. Declared in QML without arguments, it makes a new empty
// contact for the editor to fill and save.
class FriendGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(FriendCore *core READ getCore CONSTANT)
    Q_PROPERTY(bool isStored READ getIsStored NOTIFY isStoredChanged)

public:
    // GUI thread: a new empty contact.
    explicit FriendGui(QObject *parent = nullptr);
    // Any thread; a handle made in the SDK thread moves to the application's thread.
    explicit FriendGui(QSharedPointer<FriendCore> contact);
    ~FriendGui() override;

    FriendCore *getCore() const { return m_contact.data(); }
    QSharedPointer<FriendCore> getSharedCore() const { return m_contact; }
    bool getIsStored() const { return m_contact && m_contact->getIsStored(); }

signals:
    void isStoredChanged();

private:
    QSharedPointer<FriendCore> m_contact;
};
