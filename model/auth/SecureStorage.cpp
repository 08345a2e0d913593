#include "SecureStorage.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
bool usableFile(const QString &path) {
    const QFileInfo info(path);
    return path.isEmpty() || !info.exists() || info.isFile();
}
} // namespace

bool SecureStorage::prepare(const Profile &profile, SecureKeyStore &keyStore,
                            const std::function<void()> &callback) {
    Q_UNUSED(keyStore)
    if (!QFileInfo(profile.appDataDirectory).isDir() || !QFileInfo(profile.logsDirectory).isDir()) {
        m_failureMessage = u"The profile folder cannot be used."_s;
        return false;
    }
    if (!usableFile(profile.configFile)) {
        m_failureMessage = u"The configuration file cannot be protected."_s;
        return false;
    }
    for (const QString &database : profile.databases) {
        if (!usableFile(database)) {
            m_failureMessage = u"A profile database cannot be protected."_s;
            return false;
        }
    }
    m_failureMessage.clear();
    m_ready = true;
    if (callback)
        callback();
    return true;
}

bool SecureStorage::ready() const {
    return m_ready;
}

QString SecureStorage::failureMessage() const {
    return m_failureMessage;
}
