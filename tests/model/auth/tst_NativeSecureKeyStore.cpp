// The key store over the real keychain: a gnome-keyring on a session bus of this test's own,
// so that stopping (time-out) and killing (refusal) it disturbs no other test.
#include "model/auth/NativeSecureKeyStore.h"
#include "tests/support/PrivateSessionBus.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A store that keeps the port's default remove.
class ReadWriteOnlyStore : public SecureKeyStore {
public:
    ReadResult read(const QString &name) override { return m_inner.read(name); }
    WriteStatus write(const QString &name, const QByteArray &value) override { return m_inner.write(name, value); }

private:
    NativeSecureKeyStore m_inner;
};
} // namespace

class TestNativeSecureKeyStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void roundTrip_data();
    void roundTrip();
    void missingEntry();
    void removePresentEntry();
    void defaultRemoveDeletesNothing();
    void stoppedDaemonTimesOut();
    // Last: the keyring does not come back.
    void killedDaemon();

private:
    PrivateSessionBus m_keyring;
};

void TestNativeSecureKeyStore::initTestCase() {
    QVERIFY(m_keyring.startWithKeyring());
}

void TestNativeSecureKeyStore::cleanupTestCase() {
    m_keyring.stop();
}

void TestNativeSecureKeyStore::roundTrip_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("raw key with zero and high bytes") << QByteArray::fromHex("00ff10800000017f00c3a9") + QByteArray(21, '\0');
    QTest::newRow("text secret") << "pw:correct horse"_ba;
}

void TestNativeSecureKeyStore::roundTrip() {
    QFETCH(QByteArray, value);
    NativeSecureKeyStore store;
    const QString name = u"test-entry-%1"_s.arg(QTest::currentDataTag());
    QCOMPARE(store.write(name, value), SecureKeyStore::WriteStatus::Written);
    const auto read = store.read(name);
    QCOMPARE(read.status, SecureKeyStore::Ok);
    QCOMPARE(read.bytes, value);
    // A second instance sees the same keychain; a rewrite replaces the value.
    QCOMPARE(NativeSecureKeyStore().write(name, "replaced"_ba), SecureKeyStore::WriteStatus::Written);
    QCOMPARE(store.read(name).bytes, "replaced"_ba);
    QCOMPARE(store.remove(name), SecureKeyStore::Ok);
}

void TestNativeSecureKeyStore::missingEntry() {
    NativeSecureKeyStore store;
    const auto read = store.read(u"never-written"_s);
    QCOMPARE(read.status, SecureKeyStore::NotFound);
    QVERIFY(read.bytes.isEmpty());
    // The Secret Service reports the removal of a missing entry as done; either way nothing
    // fails and nothing appears.
    const auto removed = store.remove(u"never-written"_s);
    QVERIFY(removed == SecureKeyStore::NotFound || removed == SecureKeyStore::Ok);
    QCOMPARE(store.read(u"never-written"_s).status, SecureKeyStore::NotFound);
}

void TestNativeSecureKeyStore::removePresentEntry() {
    NativeSecureKeyStore store;
    QCOMPARE(store.write(u"to-remove"_s, "x"_ba), SecureKeyStore::WriteStatus::Written);
    QCOMPARE(store.remove(u"to-remove"_s), SecureKeyStore::Ok);
    QCOMPARE(store.read(u"to-remove"_s).status, SecureKeyStore::NotFound);
}

void TestNativeSecureKeyStore::defaultRemoveDeletesNothing() {
    ReadWriteOnlyStore store;
    QCOMPARE(store.write(u"kept"_s, "value"_ba), SecureKeyStore::WriteStatus::Written);
    QCOMPARE(store.remove(u"kept"_s), SecureKeyStore::Failed);
    QCOMPARE(NativeSecureKeyStore().read(u"kept"_s).bytes, "value"_ba);
    QCOMPARE(NativeSecureKeyStore().remove(u"kept"_s), SecureKeyStore::Ok);
}

// A keychain that never answers gives Failed after the limit; the write is not cancelled, so
// it lands once the daemon runs again (why callers read a Failed write back).
void TestNativeSecureKeyStore::stoppedDaemonTimesOut() {
    // Only the calls made while the daemon is stopped get the short limit: on a loaded machine
    // a running daemon may take longer than that to answer.
    NativeSecureKeyStore patient;
    QCOMPARE(patient.write(u"late"_s, "before"_ba), SecureKeyStore::WriteStatus::Written);
    NativeSecureKeyStore store(300);
    QVERIFY(m_keyring.pauseKeyring());
    QCOMPARE(store.read(u"late"_s).status, SecureKeyStore::Failed);
    QVERIFY(store.read(u"late"_s).bytes.isEmpty());
    QCOMPARE(store.write(u"late"_s, "after"_ba), SecureKeyStore::WriteStatus::Failed);
    QCOMPARE(store.remove(u"missing"_s), SecureKeyStore::Failed);
    QVERIFY(m_keyring.resumeKeyring());
    QTRY_COMPARE_WITH_TIMEOUT(patient.read(u"late"_s).bytes, "after"_ba, 20000);
    QCOMPARE(patient.remove(u"late"_s), SecureKeyStore::Ok);
}

// The Secret Service backend reports a vanished daemon as "other error": the outcome of a
// write is then Failed (not Refused), and nothing is stored in plaintext instead.
void TestNativeSecureKeyStore::killedDaemon() {
    QVERIFY(m_keyring.killKeyring());
    NativeSecureKeyStore store(20000);
    QCOMPARE(store.write(u"nowhere"_s, "x"_ba), SecureKeyStore::WriteStatus::Failed);
    QCOMPARE(store.read(u"nowhere"_s).status, SecureKeyStore::Failed);
    QCOMPARE(store.remove(u"nowhere"_s), SecureKeyStore::Failed);
}

QTEST_GUILESS_MAIN(TestNativeSecureKeyStore)
#include "tst_NativeSecureKeyStore.moc"
