// The keychain secret store over a gnome-keyring on the test's own session bus: raw bytes kept
// exactly, the missing-entry and failure texts, and results delivered on the asking thread.
#include "PlatformTestKit.h"
#include "model/auth/KeychainThread.h"
#include "platform/KeychainSecretStore.h"
#include "tests/support/PrivateSessionBus.h"

#include <QThread>
#include <QtTest>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;
using namespace quillet::platform;
using PlatformTestKit::await;

class TestKeychainSecretStore : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    KeychainSecretStore m_store{u"RururarEzov.test"_s};

private slots:
    void initTestCase() { QVERIFY(m_bus.startWithKeyring()); }

    // Bytes that are not text (a zero byte, invalid UTF-8) come back unchanged; a write
    // replaces the entry; a removed entry reads as not found.
    void bytesRoundTrip() {
        const QByteArray binary("a\0b\xff\xfe"_ba);
        QVERIFY(await([&](SecretStore::Callback done) { m_store.write(u"k"_s, "first", done); }).ok);
        QVERIFY(await([&](SecretStore::Callback done) { m_store.write(u"k"_s, binary, done); }).ok);
        const SecretResult read = await([&](SecretStore::Callback done) { m_store.read(u"k"_s, done); });
        QVERIFY(read.ok);
        QVERIFY(read.errorText.isEmpty());
        QCOMPARE(read.data, binary);
        // Another service does not see it.
        KeychainSecretStore other(u"RururarEzov.other"_s);
        QVERIFY(await([&](SecretStore::Callback done) { other.read(u"k"_s, done); }).notFound);
        QVERIFY(await([&](SecretStore::Callback done) { m_store.remove(u"k"_s, done); }).ok);
        const SecretResult gone = await([&](SecretStore::Callback done) { m_store.read(u"k"_s, done); });
        QVERIFY(!gone.ok);
        QVERIFY(gone.notFound);
        QVERIFY(gone.data.isEmpty());
        QCOMPARE(gone.errorText, u"secret not found"_s);
        const SecretResult removedAgain = await([&](SecretStore::Callback done) { m_store.remove(u"k"_s, done); });
        QVERIFY(removedAgain.ok || removedAgain.notFound);
    }

    // Each result runs on the thread that asked, never inside the call and never on the
    // keychain thread, also with two threads asking at once; all jobs share one thread.
    void resultsComeOnTheAskingThread() {
        QThread worker;
        worker.start();
        QThread *workerAnswered = nullptr;
        QThread *mainAnswered = nullptr;
        bool inside = true;
        QObject receiver;
        receiver.moveToThread(&worker);
        QMetaObject::invokeMethod(&receiver, [&] {
            KeychainSecretStore(u"RururarEzov.test"_s).write(u"w"_s, "x", [&](SecretResult) {
                workerAnswered = QThread::currentThread();
            });
        });
        m_store.write(u"m"_s, "y", [&](SecretResult) { mainAnswered = QThread::currentThread(); });
        m_store.read(u"m"_s, [&](SecretResult) { inside = false; });
        QVERIFY(inside);
        QTRY_VERIFY_WITH_TIMEOUT(mainAnswered && workerAnswered && !inside, 20000);
        QCOMPARE(mainAnswered, QThread::currentThread());
        QCOMPARE(workerAnswered, &worker);
        QThread *keychain = KeychainThread::state().thread;
        QVERIFY(keychain);
        QCOMPARE(keychain->objectName(), u"quillet-keychain"_s);
        QVERIFY(keychain != mainAnswered && keychain != workerAnswered);
        worker.quit();
        QVERIFY(worker.wait(20000));
    }

    // The texts of the failures QtKeychain reports.
    void failureTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("notFound");
        QTest::addColumn<QString>("text");
        QTest::newRow("no error") << int(QKeychain::NoError) << true << false << QString();
        QTest::newRow("not found") << int(QKeychain::EntryNotFound) << false << true << u"secret not found"_s;
        QTest::newRow("no backend") << int(QKeychain::NoBackendAvailable) << false << false
                                    << u"no OS secret service available"_s;
        QTest::newRow("access denied") << int(QKeychain::AccessDenied) << false << false
                                       << u"access to the OS secret service denied"_s;
        QTest::newRow("denied by user") << int(QKeychain::AccessDeniedByUser) << false << false
                                        << u"access to the OS secret service denied"_s;
        QTest::newRow("could not delete") << int(QKeychain::CouldNotDeleteEntry) << false << false
                                          << u"OS secret service error"_s;
        QTest::newRow("unknown code") << 99 << false << false << u"OS secret service error"_s;
    }
    void failureTexts() {
        QFETCH(int, code);
        QFETCH(bool, ok);
        QFETCH(bool, notFound);
        QFETCH(QString, text);
        const SecretResult result = KeychainSecretStore::toResult(code);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.notFound, notFound);
        QCOMPARE(result.errorText, text);
        QVERIFY(result.data.isEmpty());
    }

    // A secret service that went away fails every operation with its text; nothing is kept
    // anywhere else instead. (Last: the daemon stays down.)
    void vanishedServiceFails() {
        QVERIFY(m_bus.killKeyring());
        const SecretResult written = await([&](SecretStore::Callback done) { m_store.write(u"z"_s, "secret", done); });
        QVERIFY(!written.ok);
        QVERIFY(!written.notFound);
        QCOMPARE(written.errorText, u"OS secret service error"_s);
        const SecretResult read = await([&](SecretStore::Callback done) { m_store.read(u"z"_s, done); });
        QVERIFY(!read.ok);
        QVERIFY(read.data.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "tst_KeychainSecretStore.moc"
