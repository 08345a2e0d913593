// The real keychain store with answers a test can force per entry name, and a journal of every
// call; test thread (the calls run where the store is called).
#pragma once

#include "model/auth/NativeSecureKeyStore.h"

#include <QHash>
#include <QSet>
#include <QStringList>

class ScriptedKeyStore : public SecureKeyStore {
public:
    enum class WriteFate {
        Keychain,   // passed to the keychain as it is
        Refuse,     // nothing stored, Refused
        LateAnswer, // stored, but the answer came too late: Failed
        Lost,       // nothing stored, Failed
        Garbled,    // other bytes stored, Failed
    };

    explicit ScriptedKeyStore(int timeoutMs = 20000) : m_inner(timeoutMs) {}

    ReadResult read(const QString &name) override {
        calls << u"read "_qs + name;
        if (failReads.contains(name))
            return {Failed, {}};
        return m_inner.read(name);
    }

    WriteStatus write(const QString &name, const QByteArray &value) override {
        calls << u"write "_qs + name;
        switch (writeFates.value(name, WriteFate::Keychain)) {
        case WriteFate::Keychain:
            return m_inner.write(name, value);
        case WriteFate::Refuse:
            return WriteStatus::Refused;
        case WriteFate::LateAnswer:
            m_inner.write(name, value);
            return WriteStatus::Failed;
        case WriteFate::Lost:
            return WriteStatus::Failed;
        case WriteFate::Garbled:
            m_inner.write(name, value + "~");
            return WriteStatus::Failed;
        }
        return WriteStatus::Failed;
    }

    Status remove(const QString &name) override {
        calls << u"remove "_qs + name;
        return m_inner.remove(name);
    }

    // Straight to the keychain, outside the journal.
    NativeSecureKeyStore &keychain() { return m_inner; }
    QStringList callsOf(const QString &verb) const { return calls.filter(verb + u' '); }

    QHash<QString, WriteFate> writeFates;
    QSet<QString> failReads;
    QStringList calls;

private:
    NativeSecureKeyStore m_inner;
};
