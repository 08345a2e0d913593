// The QML handle of one LDAP directory's settings; made by the list for a row, or by QML for a
// new server; GUI thread.
#pragma once

#include "core/ldap/LdapCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class LdapGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(LdapCore *core READ getCore CONSTANT)

public:
    // A new server, not saved yet (its core is made in the SDK thread, waited for).
    explicit LdapGui(QObject *parent = nullptr);
    explicit LdapGui(QSharedPointer<LdapCore> core);
    ~LdapGui() override;
    LdapCore *getCore() const { return m_core.data(); }

private:
    QSharedPointer<LdapCore> m_core;
};
