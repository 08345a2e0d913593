// The contact object the UI sees: a copy of one SDK contact's name, addresses and picture; GUI thread (built in the SDK thread).
// MINIMAL PLACEHOLDER of the contacts subsystem: only what the facade's look-ups hand to QML
// (made in the SDK thread, moved to the GUI thread, values copied at construction). No model
// behind it yet, so the copy does not follow later changes of the contact; the contacts
// subsystem replaces it with the full object and its model.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/Friend.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <memory>

class FriendCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

    Q_PROPERTY(QString fullName READ getFullName CONSTANT)
    // The primary address as a URI without display name; empty when the contact has none.
    Q_PROPERTY(QString defaultAddress READ getDefaultAddress CONSTANT)
    Q_PROPERTY(QStringList addresses READ getAddresses CONSTANT)
    Q_PROPERTY(QString pictureUri READ getPictureUri CONSTANT)
    Q_PROPERTY(bool isStored READ getIsStored CONSTANT)

public:
    // SDK thread. isStored: the contact is in one of the user's lists; sourceFlags: the
    // directory search sources that found it (0 for none).
    static QSharedPointer<FriendCore> create(const std::shared_ptr<tavrel::Friend> &contact, bool isStored = true,
                                             int sourceFlags = 0);
    ~FriendCore() override;

    QString getFullName() const { return m_fullName; }
    QString getDefaultAddress() const { return m_defaultAddress; }
    QStringList getAddresses() const { return m_addresses; }
    QString getPictureUri() const { return m_pictureUri; }
    bool getIsStored() const { return m_isStored; }
    int getSourceFlags() const { return m_sourceFlags; }

private:
    FriendCore(const std::shared_ptr<tavrel::Friend> &contact, bool isStored, int sourceFlags);

    QString m_fullName;
    QString m_defaultAddress;
    QStringList m_addresses;
    QString m_pictureUri;
    bool m_isStored = true;
    int m_sourceFlags = 0;
};
