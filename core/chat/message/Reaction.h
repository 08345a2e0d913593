// One reaction to a chat message as QML reads it (the emoji and who sent it), and the summary
// entry per emoji; value type, any thread.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

class Reaction {
    Q_GADGET
    Q_PROPERTY(QString body MEMBER m_body)
    Q_PROPERTY(QString address MEMBER m_address)

public:
    Reaction() = default;
    Reaction(QString body, QString address) : m_body(std::move(body)), m_address(std::move(address)) {}
    static Reaction createMessageReactionVariant(const QString &body, const QString &address) { return Reaction(body, address); }

    QString body() const { return m_body; }
    QString address() const { return m_address; }

    bool operator==(const Reaction &other) const { return m_body == other.m_body && m_address == other.m_address; }
    bool operator!=(const Reaction &other) const { return !(*this == other); }

private:
    QString m_body;
    QString m_address;
};
Q_DECLARE_METATYPE(Reaction)

// {"body": emoji, "count": how many reactions carry it}.
QVariant createReactionSingletonVariant(const QString &body, int count);
