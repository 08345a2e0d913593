/*
 * Keeps one JSON file per drop under the root folder, named after the drop's token. bind must
 * create the journal first, since append refuses a token without one; each append then reads the
 * whole file, checks the event against those already stored and writes the file back. Private
 * helpers report trouble by throwing, and the public operations turn that into false or no value.
 * Removed calls and tokens are remembered in memory, so late events of a deleted drop are accepted
 * without recreating its file.
 */
#include "OutcomeStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace Voicemail {

namespace {

[[noreturn]] void outcomeStepFailed() {
    throw std::runtime_error("Voicemail outcome storage unavailable");
}

const QString kJournalSuffix = u".json"_s;
const QString kJournalStagingSuffix = u".privacy-new"_s;

QString outcomeFor(DropEvent event) {
    switch (event) {
    case DropEvent::Completed: return u"voicemail_dropped"_s;
    case DropEvent::Failed: return u"failed"_s;
    case DropEvent::Interrupted: return u"interrupted"_s;
    case DropEvent::Cancelled: return u"unknown"_s;
    default: return {};
    }
}

// Events that must already be stored before this one is accepted. Completed needs all five earlier
// steps, so a journal holding only 0, 1 and 2 refuses it. Failed, Interrupted and Cancelled need
// none, because a drop can end that way at different points.
QList<DropEvent> predecessorsOf(DropEvent event) {
    switch (event) {
    case DropEvent::Started: return {DropEvent::Requested};
    case DropEvent::PlaybackFinished: return {DropEvent::Started};
    case DropEvent::Completed:
        return {DropEvent::Requested, DropEvent::Started, DropEvent::PlaybackFinished, DropEvent::HangupRequested,
                DropEvent::CallEnded};
    default: return {};
    }
}

bool outcomeHasEvent(const QJsonArray &events, DropEvent event) {
    // A stored value that is not a whole number reads as -1, which matches no event.
    for (const QJsonValue &value : events)
        if (value.isDouble() && value.toInt(-1) == int(event))
            return true;
    return false;
}

} // namespace

OutcomeStore::OutcomeStore(const QString &root, StorageIo io)
    : m_root(QDir::cleanPath(QDir(root).absolutePath())), m_io(std::move(io)),
      m_now([] { return QDateTime::currentSecsSinceEpoch(); }) {}

QString OutcomeStore::callKey(const QString &text) {
    if (text.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool OutcomeStore::uuid(const QString &text) {
    const QUuid parsed = QUuid::fromString(text);
    // The round trip admits a single spelling: upper-case or braced forms parse but print
    // differently and are refused. Since tokens become file names, this also keeps separators and
    // dots out of them.
    return !parsed.isNull() && parsed.toString(QUuid::WithoutBraces) == text;
}

// Checks the path and each folder above it, and answers false at the first symbolic link. For
// /a/b/c it looks at /a/b/c, /a/b, /a and /, stopping where the parent is the path itself. A file
// that does not exist yet passes, so new journals can be created.
bool OutcomeStore::safe(const QString &path) const {
    QString at = QDir::cleanPath(QDir(path).absolutePath());
    while (true) {
        if (QFileInfo(at).isSymLink())
            return false;
        const QString parent = QFileInfo(at).path();
        if (parent == at || parent.isEmpty())
            return true;
        at = parent;
    }
}

void OutcomeStore::requireReadyAndSafeRoot() const {
    // A hook that was not supplied counts as storage that is not ready.
    if (!safe(m_root) || !m_io.ready || !m_io.ready())
        outcomeStepFailed();
}

// Token-based reads and writes get their file name here, so the token, storage and link checks are
// repeated on each access. The staging name beside the journal is checked too.
QString OutcomeStore::path(const QString &token) const {
    if (!uuid(token) || !m_io.ready || !m_io.ready())
        outcomeStepFailed();
    const QString file = m_root + u'/' + token + kJournalSuffix;
    if (!safe(file) || !safe(file + kJournalStagingSuffix))
        outcomeStepFailed();
    return file;
}

QJsonObject OutcomeStore::get(const QString &token) const {
    const QString file = path(token);
    // A missing file gives an empty object, while an unreadable or malformed one throws. bind
    // depends on the difference: it creates a journal for the first and returns false for the
    // second, leaving the damaged file as it is.
    if (!QFileInfo::exists(file))
        return {};
    if (!m_io.read)
        outcomeStepFailed();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(m_io.read(file), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        outcomeStepFailed();
    const QJsonObject journal = document.object();
    // The token inside must match the file name, so a journal copied under another token is
    // rejected.
    if (journal.value(u"version"_s) != QJsonValue(1) || journal.value(u"token"_s).toString() != token ||
        !journal.value(u"events"_s).isArray())
        outcomeStepFailed();
    return journal;
}

void OutcomeStore::save(const QString &token, const QJsonObject &journal) {
    const QString file = path(token);
    if (!QDir().mkpath(m_root) || !m_io.write || !m_io.read)
        outcomeStepFailed();
    const QByteArray bytes = QJsonDocument(journal).toJson(QJsonDocument::Compact);
    m_io.write(file, bytes); // the read-back decides, not the hook's answer
    if (m_io.read(file) != bytes)
        outcomeStepFailed();
}

void OutcomeStore::removeFile(const QString &file) const {
    // A file that is already gone also counts as a failure, because remove then returns false.
    if (!QFile::remove(file))
        outcomeStepFailed();
}

bool OutcomeStore::bind(const QString &token, const Scope &scope, const QString &recordingId, const QString &callId) {
    try {
        if (!scope.valid() || !uuid(recordingId) || callId.isEmpty())
            return false;
        const QString call = callKey(callId);
        // A call removed during this run gets no new journal.
        if (m_removedCalls.contains(call))
            return false;
        const QJsonObject existing = get(token);
        // Binding again writes nothing and keeps the stored creation time and events; it succeeds
        // only if scope, recording and call are all the same.
        if (!existing.isEmpty())
            return existing.value(u"scope"_s).toString() == scope.key() &&
                   existing.value(u"recording"_s).toString() == recordingId &&
                   existing.value(u"call"_s).toString() == call;
        const QJsonObject journal{{u"version"_s, 1},
                                  {u"token"_s, token},
                                  {u"scope"_s, scope.key()},
                                  {u"account"_s, callKey(scope.accountKey)},
                                  {u"call"_s, call},
                                  {u"recording"_s, recordingId},
                                  {u"created"_s, double(m_now())},
                                  {u"events"_s, QJsonArray()},
                                  {u"outcome"_s, QString()}};
        save(token, journal);
        // Before the first look-up there is no list to update; the listing will find this file by
        // itself.
        if (m_tokensByCall)
            m_tokensByCall->insert(call, token);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

std::optional<QString> OutcomeStore::outcomeOfCall(const QString &callId) const {
    if (callId.isEmpty())
        return std::nullopt;
    try {
        if (!m_tokensByCall) {
            QHash<QString, QString> tokens;
            const QDir dir(m_root);
            if (dir.exists()) {
                requireReadyAndSafeRoot();
                for (const QString &name :
                     dir.entryList({u"*.json"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
                    const QString token = name.chopped(kJournalSuffix.size());
                    // Other JSON files in the folder are passed over, since get would throw on a
                    // name that is not a token.
                    if (uuid(token))
                        tokens.insert(get(token).value(u"call"_s).toString(), token);
                }
            }
            m_tokensByCall = std::move(tokens);
        }
        const QString token = m_tokensByCall->value(callKey(callId));
        if (token.isEmpty())
            return std::nullopt;
        const QJsonObject journal = get(token);
        if (journal.isEmpty())
            return std::nullopt;
        return journal.value(u"outcome"_s).toString();
    } catch (const std::exception &) {
        // Listed again at the next look-up.
        m_tokensByCall.reset();
        return std::nullopt;
    }
}

bool OutcomeStore::append(const QString &token, DropEvent event) {
    try {
        if (m_removedTokens.contains(token))
            return true; // the call left the history: the session may stop offering
        QJsonObject journal = get(token);
        if (journal.isEmpty())
            return false;
        QJsonArray events = journal.value(u"events"_s).toArray();
        // Tested before the outcome check below: a repeated Completed must be answered with true
        // even though its first save already closed the journal.
        if (outcomeHasEvent(events, event))
            return true; // a retry after a save whose read-back failed
        // Once an outcome is set the journal is closed, and an event it does not yet hold is
        // refused.
        if (!journal.value(u"outcome"_s).toString().isEmpty())
            return false;
        for (DropEvent needed : predecessorsOf(event))
            if (!outcomeHasEvent(events, needed))
                return false;
        events.append(int(event));
        journal.insert(u"events"_s, events);
        journal.insert(u"updated"_s, double(m_now()));
        // Only the four closing events yield an outcome; other steps leave it empty and the drop
        // open.
        if (const QString outcome = outcomeFor(event); !outcome.isEmpty())
            journal.insert(u"outcome"_s, outcome);
        save(token, journal);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool OutcomeStore::removeCall(const QString &callId) {
    if (callId.isEmpty())
        return false;
    const QString call = callKey(callId);
    m_removedCalls.insert(call); // a half-done removal is finished by the next reconcile
    m_tokensByCall.reset();
    try {
        requireReadyAndSafeRoot();
        const QDir dir(m_root);
        for (const QString &name : dir.entryList({u"*.json"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
            const QString token = name.chopped(kJournalSuffix.size());
            if (!uuid(token))
                continue;
            if (get(token).value(u"call"_s).toString() != call)
                continue;
            // Remembered before the deletion, so append accepts this drop's late events even if
            // removing the file fails.
            m_removedTokens.insert(token);
            removeFile(path(token));
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The history set holds callKey digests, not plain call identifiers, as it is compared with the
// stored "call" field. A failure ends the pass with false; files already handled stay handled, and
// a later pass can take up the rest.
bool OutcomeStore::reconcile(const QSet<QString> &callKeysInHistory, const QSet<QString> &activeTokens) {
    m_tokensByCall.reset();
    try {
        requireReadyAndSafeRoot();
        const QDir dir(m_root);
        // All files are listed, not just *.json, because staging copies end in another suffix.
        const QFileInfoList files =
            dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo &file : files) {
            const QString name = file.fileName();
            // A canonical UUID has 36 characters; files whose names do not begin with one are left
            // alone.
            if (name.size() < 36 || !uuid(name.left(36)))
                continue;
            const QString token = name.left(36);
            if (!safe(file.absoluteFilePath()))
                outcomeStepFailed();
            const bool journalFile = name == token + kJournalSuffix;
            // Comes before the active check, so the journal of a removed call goes even while its
            // drop is still running.
            if (journalFile && m_removedCalls.contains(get(token).value(u"call"_s).toString())) {
                m_removedTokens.insert(token);
                removeFile(file.absoluteFilePath());
                continue;
            }
            if (activeTokens.contains(token))
                continue;
            // Matches names such as the token followed by .json.privacy-new.
            if (name.endsWith(kJournalStagingSuffix)) {
                removeFile(file.absoluteFilePath());
                continue;
            }
            if (!journalFile)
                continue;
            const QJsonObject journal = get(token);
            if (callKeysInHistory.contains(journal.value(u"call"_s).toString())) {
                // The program stopped during that drop: whether the message played is unknown.
                if (journal.value(u"outcome"_s).toString().isEmpty() && !append(token, DropEvent::Cancelled))
                    outcomeStepFailed();
            } else {
                removeFile(file.absoluteFilePath());
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace Voicemail
