/*
 * Exercises the outcome journal of voicemail drops, one JSON file per token under a root folder,
 * by calling the store and then reading those files back from disk. init() gives each test an
 * unused root path, fresh hooks and a fixed clock, so a test meets only its own journals. From
 * there boundToken() opens a journal, append() adds events in a fixed order, and reconcile() and
 * removeCall() decide whether the file stays. The hooks share two fields with the tests: a write
 * counter that shows whether a call touched storage, and a ready flag that imitates locked
 * storage.
 */
#include "model/voicemail/OutcomeStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;
using Voicemail::DropEvent;
using Voicemail::OutcomeStore;

namespace {
const QString kAccount = QString(64, u'c');
const Voicemail::Scope kScope{kAccount, u"org"_s, u"camp"_s};
const QString kCallId = u"a84b4c76e66710@pc33.example.org"_s;

// QUuid prints lower-case hex, and without braces that is the spelling bind() accepts. The
// upper-case and braced forms are the refused rows of bindRefusesBadInput_data().
QString freshUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The second and third lambdas capture this, so the object must outlive a store built from io()
// and keep its address. Assigning a new JournalHooks over it, as init() does, resets the fields
// without moving it.
struct JournalHooks {
    bool ready = true;
    int writes = 0;
    Voicemail::StorageIo io() {
        return {[](const QString &path) {
                    QFile file(path);
                    // A file that cannot be opened reads as an empty array, just like an empty
                    // file.
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                },
                [this](const QString &path, const QByteArray &bytes) {
                    // Counted before the file is opened, so failed attempts count too. An
                    // unchanged counter therefore proves that a call did not even try to write.
                    ++writes;
                    QFile file(path);
                    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
                },
                [this] { return ready; }};
    }
};
} // namespace

class TestVoicemailOutcomeStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Only a path at first. No test helper creates the folder, so its existence shows that the
    // store got as far as preparing a write.
    QString m_root;
    // Declared before m_store and so destroyed after it, because the store's hooks point into this
    // object.
    JournalHooks m_hooks;
    std::unique_ptr<OutcomeStore> m_store;

    // Reads the disk directly instead of asking the store. A missing or unparsable file gives an
    // empty object, whose fields then read as an empty string, 0 or an empty array.
    QJsonObject journal(const QString &token) const {
        QFile file(m_root + u'/' + token + u".json"_s);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // A missing journal gives the same empty list as a journal without events, so a test that
    // expects no events must first make sure the token was bound.
    QList<int> events(const QString &token) const {
        QList<int> out;
        for (const QJsonValue &v : journal(token).value(u"events"_s).toArray())
            out << v.toInt();
        return out;
    }
    // Returns an empty string if bind() refuses. The recording id is not handed out, so a test
    // that wants to repeat a bind has to call bind() itself.
    QString boundToken(const QString &callId = kCallId) {
        const QString token = freshUuid();
        if (!m_store->bind(token, kScope, freshUuid(), callId))
            return {};
        return token;
    }

private slots:
    // m_tmp lives as long as the test object, so the random folder name is what separates one
    // test's journals from the next. The clock is fixed before anything is bound, which lets tests
    // compare "created" and "updated" with an exact number.
    void init() {
        m_root = m_tmp.path() + u"/outcomes-"_s + freshUuid();
        m_hooks = JournalHooks();
        m_store = std::make_unique<OutcomeStore>(m_root, m_hooks.io());
        m_store->setClock([] { return qint64(1767225600); });
    }

    // RFC 6234 / FIPS 180-2 vector for "abc".
    void callKeyIsSha256() {
        QCOMPARE(OutcomeStore::callKey(u"abc"_s), u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
        // An empty Call-ID gives an empty key, not the digest of zero bytes, so "no call" stays
        // distinguishable from a real key.
        QCOMPARE(OutcomeStore::callKey(QString()), QString());
    }

    // The journal holds digests only: no Call-ID and no account in the clear.
    void bindWritesHashedJournal() {
        const QString token = freshUuid();
        const QString recording = freshUuid();
        QVERIFY(m_store->bind(token, kScope, recording, kCallId));
        QFile file(m_root + u'/' + token + u".json"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes are searched rather than the parsed fields, so a clear value would be
        // found under whatever name it was stored.
        const QByteArray raw = file.readAll();
        QVERIFY(!raw.contains(kCallId.toUtf8()));
        QVERIFY(!raw.contains(kAccount.toUtf8()));
        const QJsonObject j = journal(token);
        QCOMPARE(j.value(u"call"_s).toString(), OutcomeStore::callKey(kCallId));
        QCOMPARE(j.value(u"account"_s).toString(), OutcomeStore::callKey(kAccount));
        QCOMPARE(j.value(u"scope"_s).toString(), kScope.key());
        QCOMPARE(j.value(u"outcome"_s).toString(), QString());
        QCOMPARE(j.value(u"created"_s).toDouble(), 1767225600.0);

        // Binding again with the same four values succeeds without a write. A different recording
        // or call for a bound token is refused, so a token cannot move to another drop.
        const int writes = m_hooks.writes;
        QVERIFY(m_store->bind(token, kScope, recording, kCallId));
        QCOMPARE(m_hooks.writes, writes); // confirmed, not rewritten
        QVERIFY(!m_store->bind(token, kScope, freshUuid(), kCallId));
        QVERIFY(!m_store->bind(token, kScope, recording, u"other-call"_s));
    }

    void bindRefusesBadInput_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<bool>("validScope");
        QTest::addColumn<QString>("callId");
        const QString id = freshUuid();
        QTest::newRow("upper-case recording") << freshUuid() << id.toUpper() << true << kCallId;
        QTest::newRow("braced recording") << freshUuid() << u"{"_s + id + u"}"_s << true << kCallId;
        QTest::newRow("invalid scope") << freshUuid() << id << false << kCallId;
        QTest::newRow("empty Call-ID") << freshUuid() << id << true << QString();
        // The token becomes a file name, and this one would point outside the root folder.
        QTest::newRow("token with path") << u"../"_s + id << id << true << kCallId;
    }
    void bindRefusesBadInput() {
        QFETCH(QString, token);
        QFETCH(QString, recording);
        QFETCH(bool, validScope);
        QFETCH(QString, callId);
        QVERIFY(!m_store->bind(token, validScope ? kScope : Voicemail::Scope(), recording, callId));
        // Input is checked before the folder is made, so a refused bind leaves not even the root
        // behind.
        QVERIFY(!QFileInfo::exists(m_root));
    }

    // Order rules, idempotent retries and the closed journal.
    void appendKeepsOrderAndIsIdempotent() {
        const QString token = boundToken();
        QVERIFY(!token.isEmpty());
        QVERIFY(!m_store->append(token, DropEvent::PlaybackFinished)); // before Started
        QVERIFY(!m_store->append(token, DropEvent::Started));           // before Requested
        QVERIFY(events(token).isEmpty());
        QVERIFY(m_store->append(token, DropEvent::Requested));
        QVERIFY(m_store->append(token, DropEvent::Started));
        const int writes = m_hooks.writes;
        QVERIFY(m_store->append(token, DropEvent::Started)); // the session's retry
        // An event that is already recorded reports success without a write, so a caller may
        // repeat an append whose answer it missed.
        QCOMPARE(m_hooks.writes, writes);
        QVERIFY(m_store->append(token, DropEvent::PlaybackFinished));
        QVERIFY(m_store->append(token, DropEvent::HangupRequested));
        QVERIFY(!m_store->append(token, DropEvent::Completed)); // CallEnded missing
        QVERIFY(m_store->append(token, DropEvent::CallEnded));
        QVERIFY(m_store->append(token, DropEvent::Completed));
        QCOMPARE(journal(token).value(u"outcome"_s).toString(), u"voicemail_dropped"_s);
        // The numbers follow the required order: Requested is 0, Started 1, PlaybackFinished 2,
        // HangupRequested 3, CallEnded 4 and Completed 5.
        QCOMPARE(events(token), (QList<int>{0, 1, 2, 3, 4, 5}));
        QVERIFY(!m_store->append(token, DropEvent::Cancelled)); // closed
        QVERIFY(m_store->append(token, DropEvent::CallEnded));  // already there
        QVERIFY(!m_store->append(freshUuid(), DropEvent::Requested)); // no journal
    }

    void terminalEventsSetTheOutcome_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("failed") << int(DropEvent::Failed) << u"failed"_s;
        QTest::newRow("interrupted") << int(DropEvent::Interrupted) << u"interrupted"_s;
        // A cancelled drop is stored as "unknown"; there is no outcome named after the event.
        QTest::newRow("cancelled") << int(DropEvent::Cancelled) << u"unknown"_s;
    }
    void terminalEventsSetTheOutcome() {
        QFETCH(int, event);
        QFETCH(QString, outcome);
        const QString token = boundToken();
        QVERIFY(m_store->append(token, DropEvent::Requested));
        // These three events are accepted straight after Requested, without Started, unlike
        // Completed, which needs the whole chain before it.
        QVERIFY(m_store->append(token, DropEvent(event)));
        QCOMPARE(journal(token).value(u"outcome"_s).toString(), outcome);
        QCOMPARE(journal(token).value(u"updated"_s).toDouble(), 1767225600.0);
    }

    void foreignJournalFailsEverything_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("version 2") << QByteArray("\"version\":1") << QByteArray("\"version\":2");
        // Puts a 0 in front of the stored token, so it no longer equals the token in the file
        // name.
        QTest::newRow("other token") << QByteArray("\"token\":\"") << QByteArray("\"token\":\"0");
        QTest::newRow("events not array") << QByteArray("\"events\":[]") << QByteArray("\"events\":{}");
    }
    void foreignJournalFailsEverything() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        const QString token = boundToken();
        QFile file(m_root + u'/' + token + u".json"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // The patterns contain no spaces and match only compact JSON. Without this check a changed
        // layout would make replace() do nothing, and the test would go on with an intact journal.
        QVERIFY(bytes.contains(from));
        bytes.replace(from, to);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY(!m_store->append(token, DropEvent::Requested));
        QVERIFY(!m_store->removeCall(kCallId));
        // With an empty history an ordinary journal would be deleted here. One that cannot be
        // understood makes the call fail and stays on disk.
        QVERIFY(!m_store->reconcile({}, {}));
        QVERIFY(QFileInfo::exists(file.fileName()));
    }

    // reconcile() takes the call keys still in the history and the tokens of running drops. A
    // journal in the history but not running is closed, a running one is left alone, and one
    // without history is deleted.
    void reconcileFollowsTheHistory() {
        const QString open = boundToken(u"call-open"_s);
        const QString active = boundToken(u"call-active"_s);
        const QString gone = boundToken(u"call-gone"_s);
        QVERIFY(m_store->append(active, DropEvent::Requested));
        const QString stagedActive = m_root + u'/' + active + u".json.privacy-new"_s;
        const QString staleToken = freshUuid();
        const QString stagedStale = m_root + u'/' + staleToken + u".json.privacy-new"_s;
        const QString otherSuffix = m_root + u'/' + staleToken + u".txt"_s;
        const QString notToken = m_root + u"/notes-not-a-token.json"_s;
        // Of these four files only the staged one of an inactive token may go. Another suffix, or
        // a name that is not a token, is not the store's to delete.
        for (const QString &path : {stagedActive, stagedStale, otherSuffix, notToken}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        const QSet<QString> history{OutcomeStore::callKey(u"call-open"_s), OutcomeStore::callKey(u"call-active"_s)};
        QVERIFY(m_store->reconcile(history, {active}));
        QCOMPARE(journal(open).value(u"outcome"_s).toString(), u"unknown"_s); // the program stopped mid-drop
        QCOMPARE(events(active), QList<int>{0});                              // untouched while active
        QVERIFY(journal(active).value(u"outcome"_s).toString().isEmpty());
        QVERIFY(!QFileInfo::exists(m_root + u'/' + gone + u".json"_s));
        QVERIFY(QFileInfo::exists(stagedActive));
        QVERIFY(!QFileInfo::exists(stagedStale));
        QVERIFY(QFileInfo::exists(otherSuffix));
        QVERIFY(QFileInfo::exists(notToken));
    }

    void removeCallDeletesAndForgets() {
        const QString token = boundToken();
        const QString other = boundToken(u"another-call"_s);
        QVERIFY(m_store->removeCall(kCallId));
        QVERIFY(!QFileInfo::exists(m_root + u'/' + token + u".json"_s));
        QVERIFY(QFileInfo::exists(m_root + u'/' + other + u".json"_s));
        // A drop may still be running when its call is removed. Its events get a success answer,
        // but no file comes back.
        QVERIFY(m_store->append(token, DropEvent::Requested)); // accepted and dropped
        QVERIFY(!QFileInfo::exists(m_root + u'/' + token + u".json"_s));
        QVERIFY(!m_store->bind(freshUuid(), kScope, freshUuid(), kCallId));
        QVERIFY(!m_store->removeCall(QString()));
    }

    // A removal while storage is locked is finished by the next reconcile, active drop or not.
    void removalWhileLockedIsFinishedLater() {
        const QString token = boundToken();
        m_hooks.ready = false;
        QVERIFY(!m_store->removeCall(kCallId));
        QVERIFY(QFileInfo::exists(m_root + u'/' + token + u".json"_s));
        QVERIFY(!m_store->reconcile({}, {}));
        m_hooks.ready = true;
        // The call is in the history and the token is active, either of which would keep the
        // journal in reconcileFollowsTheHistory(). The pending removal outranks both.
        QVERIFY(m_store->reconcile({OutcomeStore::callKey(kCallId)}, {token}));
        QVERIFY(!QFileInfo::exists(m_root + u'/' + token + u".json"_s));
    }

    void symbolicLinkRootIsRefused() {
        const QString target = m_tmp.path() + u"/real-"_s + freshUuid();
        // The target has to exist, so that the refusal comes from the link and not from a missing
        // folder.
        QVERIFY(QDir().mkpath(target));
        const QString linked = m_tmp.path() + u"/link-"_s + freshUuid();
        QVERIFY(QFile::link(target, linked));
        OutcomeStore store(linked, m_hooks.io());
        QVERIFY(!store.bind(freshUuid(), kScope, freshUuid(), kCallId));
        QVERIFY(!store.reconcile({}, {}));
        // Shows that nothing was written through the link either.
        QVERIFY(QDir(target).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVoicemailOutcomeStore)
#include "tst_VoicemailOutcomeStore.moc"
