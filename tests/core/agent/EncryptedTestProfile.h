// A profile prepared for encryption under a temporary folder, as the program prepares it at
// sign-in; its key leaves the keyring when the profile goes, whether the test passed or not.
// Needs a keyring (PrivateSessionBus::startWithKeyring) and the test thread.
#pragma once

#include "model/auth/NativeSecureKeyStore.h"
#include "model/auth/SecureStorage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class EncryptedTestProfile {
public:
    EncryptedTestProfile() {
        m_profile.dataDir = m_root.filePath(QStringLiteral("data"));
        m_profile.configFile = m_root.filePath(QStringLiteral("config/tavrelrc"));
        m_profile.logsDir = m_root.filePath(QStringLiteral("data/logs"));
        QDir().mkpath(m_profile.dataDir);
    }
    ~EncryptedTestProfile() {
        if (m_prepared)
            NativeSecureKeyStore().remove(SecureStorage::keyId(m_profile));
    }
    EncryptedTestProfile(const EncryptedTestProfile &) = delete;
    EncryptedTestProfile &operator=(const EncryptedTestProfile &) = delete;

    // Makes the profile's key; false with failureMessage() when the storage refuses.
    bool prepare() {
        m_prepared = m_storage.prepare(m_profile, m_keys, {});
        return m_prepared;
    }
    QString failureMessage() const { return m_storage.failureMessage(); }
    // A path under the profile's folder, for files the test has written there.
    QString filePath(const QString &relative) const { return m_root.filePath(relative); }

    // The file's bytes as they lie on disk, empty when it cannot be read.
    static QByteArray rawBytes(const QString &path) {
        QFile raw(path);
        return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_root;
    SecureStorage::Profile m_profile;
    NativeSecureKeyStore m_keys;
    SecureStorage m_storage;
    bool m_prepared = false;
};
