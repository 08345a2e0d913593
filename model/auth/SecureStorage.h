// The encrypted profile storage of the core owner; SDK thread (ready() from any thread).
// Minimal placeholder: prepare() only checks that the profile's places are usable and
// encrypts nothing. The secure-storage issue replaces it with the encrypted file layer.
#pragma once

#include "SecureKeyStore.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class SecureStorage {
public:
    struct Profile {
        QString appDataDirectory;
        QString configFile;
        QString logsDirectory;
        QStringList databases;
    };

    // False, with a user-facing text in failureMessage(), when the profile cannot be used:
    // a folder of the profile is not a folder, or a file of it is not a regular file.
    bool prepare(const Profile &profile, SecureKeyStore &keyStore, const std::function<void()> &callback);
    bool ready() const;
    QString failureMessage() const;

private:
    std::atomic<bool> m_ready{false};
    QString m_failureMessage;
};
