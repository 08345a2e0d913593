// Decides, for every file opened through the encrypted file system, whether it is encrypted with
// the profile's master key, kept plain or refused; runs in whatever thread opens the file and
// only reads what it was given at installation.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vexkit {
class VfsEncryption;
}

class EncryptedOpenPolicy {
public:
    // The 32-byte master key; zero-filled when the last share goes.
    struct Key {
        std::vector<uint8_t> bytes;
        ~Key();
    };

    // dataDir, configFile and logsDir are cleaned absolute paths. databases: cleaned absolute
    // paths of the databases and the configuration file (side files "-wal" ... follow them).
    EncryptedOpenPolicy(std::shared_ptr<const Key> key, std::shared_ptr<const QStringList> databases,
                        QString dataDir, QString configFile, QString logsDir);

    // Raises vexkit::EvfsException with the refusal text; see the .cpp for the rules.
    void operator()(vexkit::VfsEncryption &file) const;

    // Media and document types that a new file may keep plain (lower-cased suffix).
    static bool isExemptSuffix(const QString &fileName);

private:
    bool isProtected(const QString &name, const QString &fileName) const;
    void authenticateHeader(vexkit::VfsEncryption &file) const;

    std::shared_ptr<const Key> m_key;
    std::shared_ptr<const QStringList> m_databases;
    QString m_dataDir;
    QString m_configFile;
    QString m_logsDir;
};
