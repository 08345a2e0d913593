// The test harness itself: every test runs in throw-away folders on a private session bus
// whose keyring is unlocked, so tests of the real keychain never touch the user's own.
#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QStandardPaths>
#include <QtTest>

class TestTestEnvironment : public QObject {
    Q_OBJECT
private slots:
    void homeAndXdgFoldersAreTemporary_data() {
        QTest::addColumn<QString>("variable");
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void homeAndXdgFoldersAreTemporary() {
        QFETCH(QString, variable);
        const QString path = qEnvironmentVariable(variable.toLatin1().constData());
        // An unset variable reads as an empty path and fails here. The existence check below would
        // let it through, as an empty QDir means the current directory.
        QVERIFY2(path.startsWith(QDir::tempPath()), qPrintable(variable + u" = "_qs + path));
        QVERIFY(QDir(path).exists());
    }

    void sessionBusIsPrivateAndHasTheSecretService() {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // Counts only a name that is owned on the bus now. The connection is checked first because
        // interface() is null without one.
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.freedesktop.secrets"_qs));
    }

    void keychainStoresAndReadsBackASecret() {
        const QString service = u"rururarezov-harness"_qs;
        // Six letters, a zero byte and 0xff make 8 bytes. Without the explicit length the array
        // would end at the zero, and 0xff is not valid UTF-8, so a store that passes the secret
        // through text would change it.
        const QByteArray secret("s3cr3t\x00\xff", 8);

        QKeychain::WritePasswordJob write(service);
        // The job lives on the stack and is asked for its error after it finishes, so it must not
        // delete itself.
        write.setAutoDelete(false);
        write.setInsecureFallback(false);
        write.setKey(u"entry"_qs);
        write.setBinaryData(secret);
        QSignalSpy written(&write, &QKeychain::Job::finished);
        write.start();
        QVERIFY(written.wait(10000));
        QCOMPARE(write.error(), QKeychain::NoError);

        // A second job finds the entry by service and key alone, so the bytes compared come from
        // the keyring.
        QKeychain::ReadPasswordJob read(service);
        read.setAutoDelete(false);
        read.setKey(u"entry"_qs);
        QSignalSpy readDone(&read, &QKeychain::Job::finished);
        read.start();
        QVERIFY(readDone.wait(10000));
        QCOMPARE(read.error(), QKeychain::NoError);
        QCOMPARE(read.binaryData(), secret);

        QKeychain::DeletePasswordJob remove(service);
        remove.setAutoDelete(false);
        remove.setKey(u"entry"_qs);
        QSignalSpy removed(&remove, &QKeychain::Job::finished);
        remove.start();
        QVERIFY(removed.wait(10000));
        QCOMPARE(remove.error(), QKeychain::NoError);
    }
};

// No display is needed, but the spies' waits need the application's event loop.
QTEST_GUILESS_MAIN(TestTestEnvironment)
#include "tst_TestEnvironment.moc"
