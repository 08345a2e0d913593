// The encrypted profile: takes the profile lock, gets (or creates) the master key from the
// keychain, installs the encrypted file system with its open policy, proves the key and converts
// every plaintext profile file; owned by the core owner, prepared once in the SDK thread before
// the SDK core exists. readEncrypted/writeEncrypted run in any thread once it is prepared.
#pragma once

#include "SecureKeyStore.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QLockFile;
struct vxkt_file;
struct vxkt_vfs;
namespace vexkit {
class VfsEncryption;
}

class SecureStorage {
public:
    struct Profile {
        QString dataDir;
        QString configFile; // must not be empty
        QString logsDir;
        QStringList databasePaths;
    };
    // Receives the progress labels "key-ready", "journal-ready", "copy-verified", "replaced",
    // "cleanup" (for tests that stop a conversion at a given point by throwing).
    using Checkpoint = std::function<void(const char *label)>;

    SecureStorage();
    ~SecureStorage();
    SecureStorage(const SecureStorage &) = delete;
    SecureStorage &operator=(const SecureStorage &) = delete;

    // Once per object. False, with failureMessage() for the user, when any step fails; the
    // profile files are then each either untouched or fully converted.
    bool prepare(const Profile &profile, SecureKeyStore &keyStore, const Checkpoint &checkpoint);
    bool ready() const;
    // The prepared profile's data folder, cleaned and absolute; empty while not ready. Any
    // thread: it is fixed before ready() first answers true.
    QString dataDir() const;
    // The text for the user while not ready (a default until a step names its own); empty once
    // ready.
    QString failureMessage() const;

    // The keychain entry of the profile's master key: "profile-v1-" + hex SHA-256 of the
    // cleaned absolute configuration file path.
    static QString keyId(const Profile &profile);

    // The whole decrypted content; raises std::runtime_error("Secure storage unavailable") for
    // a file that is missing, not encrypted, refused by the open policy, over 64 MiB or short.
    static QByteArray readEncrypted(const QString &path);
    // Atomic and verified: true when the file now holds exactly content, encrypted. Never
    // raises; on false the old file is unchanged (or already fully replaced), and a warning
    // names the file, the step that failed and why. Writes of one path from several threads
    // take turns; a read meanwhile gets one whole version.
    static bool writeEncrypted(const QString &path, const QByteArray &content);

private:
    struct FileCloser {
        void operator()(vxkt_file *file) const;
    };
    using EncryptedFile = std::unique_ptr<vxkt_file, FileCloser>;

    static void require(bool condition);
    // As require, with the step named and its reason (the given one, else the file layer's or
    // the system's) in the raised text.
    static void requireStep(bool condition, const char *step, const QString &reason = {});
    static EncryptedFile openEncrypted(const QString &path, const char *mode);
    static QByteArray authenticatedHash(const QString &path);
    static void commitCiphertext(const QString &source, const QString &destination);
    static bool encrypted(const QString &path);
    static QString absolute(const QString &path);
    static void migrate(const QString &path, bool redact, const Checkpoint &checkpoint);
    static void flattenDatabase(const QString &path);

    void prepareSteps(const Profile &profile, SecureKeyStore &keyStore, const Checkpoint &checkpoint);
    void configuredPaths(const QByteArray &text, QStringList &databases, QStringList &directories) const;
    QString normalisedConfiguredPath(const QString &value) const;
    bool insideProfile(const QString &path) const;
    void searchOtherFiles(const QString &directory, QStringList &otherFiles) const;
    static bool isWriterRedactedLog(const QString &path, const QString &logsDir);

    std::unique_ptr<QLockFile> m_lock;
    bool m_holdsProcessLock = false; // this object holds activeStorage
    vxkt_vfs *m_previousVfs = nullptr;
    std::function<void(vexkit::VfsEncryption &)> m_previousCallback;
    bool m_installed = false;
    std::atomic<bool> m_ready{false};
    QString m_failure;
    // Cleaned absolute folders whose files this storage may convert (the data, logs and
    // configuration folders); set by prepare.
    QStringList m_profileRoots;
};
