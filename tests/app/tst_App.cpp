#include "app/App.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The application object's own answers that need no SDK thread.
class TestApp : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        qputenv("XDG_DATA_HOME", (m_root.path() + u"/data"_s).toUtf8());
        QCoreApplication::setOrganizationName(u"ruruorg"_s);
        QCoreApplication::setApplicationName(u"ruruapp"_s);
    }

    // A start that fails after the storage was prepared is not announced as a storage failure.
    void startFailureTitles_data() {
        QTest::addColumn<bool>("storageReady");
        QTest::addColumn<QString>("title");
        QTest::newRow("storage refused") << false << u"Encrypted storage unavailable"_s;
        QTest::newRow("core refused") << true << u"Phone core could not start"_s;
    }
    void startFailureTitles() {
        QFETCH(bool, storageReady);
        QFETCH(QString, title);
        QCOMPARE(App::startFailureTitle(storageReady), title);
    }

    // Consent off still fills every location and the release: only the consent differs, so
    // withdrawing consent reaches the same crash database the reports were written to.
    void sentryOptionsDifferOnlyInConsent() {
        const SentryReporter::Options on = App::sentryOptions(true);
        const SentryReporter::Options off = App::sentryOptions(false);
        QVERIFY(on.consent);
        QVERIFY(!off.consent);
        QCOMPARE(off.dsn, on.dsn);
        QCOMPARE(off.databasePath, on.databasePath);
        QCOMPARE(off.handlerPath, on.handlerPath);
        QCOMPARE(off.release, on.release);
        QCOMPARE(off.environment, u"beta"_s);
        QCOMPARE(off.databasePath,
                 QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/sentry"_s);
        QVERIFY(off.databasePath.startsWith(m_root.path()));
        QCOMPARE(off.handlerPath, QCoreApplication::applicationDirPath() + u"/rururarezov-crash-handler"_s);
        QCOMPARE(off.release, QStringLiteral(RURU_VERSION));
        QVERIFY(off.transportFactory == nullptr);
    }

    // Only the exact text "1" turns the self-updater off; a test instance has it off whatever
    // the variable says.
    void updateDisabled_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("testInstance");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("runDisabled");
        QTest::newRow("unset") << QByteArray() << false << false << false;
        QTest::newRow("1") << QByteArray("1") << false << true << true;
        QTest::newRow("0") << QByteArray("0") << false << false << false;
        QTest::newRow("true") << QByteArray("true") << false << false << false;
        QTest::newRow("1 with a blank") << QByteArray("1 ") << false << false << false;
        QTest::newRow("0, test instance") << QByteArray("0") << true << false << true;
        QTest::newRow("unset, test instance") << QByteArray() << true << false << true;
    }

    void updateDisabled() {
        QFETCH(QByteArray, value);
        QFETCH(bool, testInstance);
        QFETCH(bool, disabled);
        QFETCH(bool, runDisabled);
        if (value.isNull())
            qunsetenv("RURURAREZOV_UPDATE_DISABLED");
        else
            qputenv("RURURAREZOV_UPDATE_DISABLED", value);
        if (testInstance)
            qputenv("TAVREL_TEST_INSTANCE_ID", "upd1");
        QCOMPARE(App::updateDisabled(), disabled);
        QCOMPARE(App::selfUpdateDisabled(), runDisabled);
        qunsetenv("RURURAREZOV_UPDATE_DISABLED");
        qunsetenv("TAVREL_TEST_INSTANCE_ID");
    }

    // The test-instance id: the environment first, then the two-argument form only.
    void testInstanceIdFromEnvironment() {
        qunsetenv("TAVREL_TEST_INSTANCE_ID");
        QCOMPARE(App::testInstanceId(), QString());
        QVERIFY(!App::isTestInstance());
        qputenv("TAVREL_TEST_INSTANCE_ID", "ci7");
        QCOMPARE(App::testInstanceId(), u"ci7"_s);
        QVERIFY(App::isTestInstance());
        qputenv("TAVREL_TEST_INSTANCE_ID", "");
        QVERIFY(!App::isTestInstance());
        qunsetenv("TAVREL_TEST_INSTANCE_ID");
    }
};

QTEST_GUILESS_MAIN(TestApp)
#include "tst_App.moc"
