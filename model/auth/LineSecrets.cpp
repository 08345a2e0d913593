#include "LineSecrets.h"

#include "SecureKeyStore.h"

using namespace Qt::StringLiterals;

QString lineSecretKeyId(const QString &username, const QString &domain) {
    // The two-argument arg() substitutes both markers in one pass.
    return u"line-secret/%1@%2"_s.arg(username, domain);
}

QByteArray passwordRecord(const QString &password) {
    return QByteArrayLiteral("pw:") + password.toUtf8();
}

QList<int> migrateLegacyCredentials(const QList<LegacyAuthSection> &sections, SecureKeyStore &store) {
    QList<int> moved;
    for (const LegacyAuthSection &section : sections) {
        if (section.index < 0 || section.username.isEmpty() || section.domain.isEmpty())
            continue;
        QByteArray record;
        if (!section.password.isEmpty())
            record = passwordRecord(section.password);
        else if (!section.ha1.isEmpty())
            record = QByteArrayLiteral("ha1:") + section.ha1.toUtf8();
        else
            continue;
        const QString key = lineSecretKeyId(section.username, section.domain);
        switch (store.write(key, record)) {
        case SecureKeyStore::WriteStatus::Written:
            moved.append(section.index);
            break;
        case SecureKeyStore::WriteStatus::Refused:
            break;
        case SecureKeyStore::WriteStatus::Failed: {
            // No answer in time does not mean not stored: only what reads back counts.
            const SecureKeyStore::ReadResult back = store.read(key);
            if (back.status == SecureKeyStore::Ok && back.bytes == record)
                moved.append(section.index);
            break;
        }
        }
        record.fill('\0');
    }
    return moved;
}

LineSecretCommit commitLineSecrets(const QList<CommitLine> &lines, SecureKeyStore &store,
                                   const std::function<void()> &onAllWritten) {
    LineSecretCommit result;
    for (const CommitLine &line : lines) {
        if (line.record.isEmpty())
            continue;
        if (store.write(line.keyId, line.record) == SecureKeyStore::WriteStatus::Written)
            result.writtenKeys.append(line.keyId);
        else
            result.unstoredUsers.append(line.username);
    }
    if (result.unstoredUsers.isEmpty()) {
        if (onAllWritten)
            onAllWritten();
        result.allWritten = true;
    }
    return result;
}

QStringList forgetOrphanedLineSecrets(const QList<LineIdentity> &removed, const QList<LineIdentity> &remaining,
                                      SecureKeyStore &store) {
    QStringList asked;
    for (const LineIdentity &line : removed) {
        if (line.username.isEmpty() || line.domain.isEmpty())
            continue;
        const QString key = lineSecretKeyId(line.username, line.domain);
        if (asked.contains(key))
            continue;
        const bool shared = std::any_of(remaining.cbegin(), remaining.cend(), [&line](const LineIdentity &other) {
            return other.username == line.username && other.domain == line.domain;
        });
        if (shared)
            continue;
        store.remove(key);
        asked.append(key);
    }
    return asked;
}
