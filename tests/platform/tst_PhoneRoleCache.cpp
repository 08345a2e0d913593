// The role cache file "phone-role.json": what a start reads from it, what a proven role writes
// (owner-only) and that a failed detection leaves it alone.
#include "PlatformTestKit.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PhoneRoleClient.h"
#include "sim/PlatformSim.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace quillet::platform;
using PlatformTestKit::CapturedLog;

// Two layers are tested with the same client class: the table test feeds hand-written files to
// loadCachedRole(), and the round trip lets a real proof write the file, then reads it back with a
// second client. The bus, simulator and secret store are shared by both, so users or scripted
// answers changed in one test stay changed unless reset; cache folders are temporary and separate.
class TestPhoneRoleCache : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    sim::PlatformSim m_platform;
    std::shared_ptr<KeychainSecretStore> m_store =
        std::make_shared<KeychainSecretStore>(u"RururarEzov.desktop.storage"_s);

    static bool writeFile(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    // A file that cannot be opened reads as empty, so a missing cache fails the later content
    // checks rather than passing unnoticed.
    static QByteArray readFile(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The mask drops the file-type bits, so a regular file with st_mode 0100600 gives 0600. A
    // failed stat gives -1, which matches no mode.
    static int modeOf(const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }
    // The retry delay of 60 s outlasts the 20 s waits of the tests, so a failed attempt is not
    // repeated while its single error is being counted.
    std::unique_ptr<PhoneRoleClient> client(const QString &folder) {
        auto role = std::make_unique<PhoneRoleClient>(m_store, m_platform.httpsUrl(), RetryTiming{60000, 60000});
        role->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        role->setCacheDirectory(folder);
        return role;
    }
    // QVERIFY returns only from this helper: on a failed write the test is marked failed, but its
    // caller runs on. The key built here must equal the one handed to detectRole().
    void storeLineSecret(const QString &user, const QByteArray &secret) {
        const SecretResult written = PlatformTestKit::await([&](SecretStore::Callback done) {
            m_store->write(u"line-secret/%1@example.org"_s.arg(user), secret, done);
        });
        QVERIFY(written.ok);
    }

private slots:
    // Log capture goes in first so that cleanupTestCase() can search the output of everything that
    // follows.
    void initTestCase() {
        CapturedLog::install();
        QVERIFY(m_bus.startWithKeyring());
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
    }
    void cleanupTestCase() {
        QVERIFY(!CapturedLog::contains(m_platform.world().findUser(u"sup1"_s)->password));
    }

    // The file's role and features are applied as far as they can be read; a file that is not
    // a JSON object is ignored whole, and no file leaves the client an agent without a signal.
    void loadsTheCachedRole_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("listen");
        QTest::addColumn<bool>("barge");
        QTest::addColumn<int>("roleSignals");
        // A null QByteArray, unlike an empty one, tells the test to write no file.
        QTest::newRow("no file") << QByteArray() << u"agent"_s << false << false << 0;
        // Case, outer spaces and the hyphen are all forgiven here: " Team-Lead " becomes
        // team_lead. The missing barge key reads as off.
        QTest::newRow("team lead written loosely, no barge")
            << R"({"user":"lead1","role":" Team-Lead ","features":{"listen":true,"whisper":true}})"_ba
            << u"team_lead"_s << true << false << 1;
        QTest::newRow("supervisor, all features")
            << R"({"role":"SUPERVISOR","features":{"listen":true,"whisper":true,"barge":true,"agentPanel":true}})"_ba
            << u"supervisor"_s << true << true << 1;
        QTest::newRow("features an array") << R"({"role":"supervisor","features":[true,true]})"_ba
                                           << u"supervisor"_s << false << false << 1;
        // Role and features are read independently: the unknown role leaves agent and sends no
        // signal, yet listen is still switched on.
        QTest::newRow("unknown role") << R"({"role":"admin","features":{"listen":true}})"_ba << u"agent"_s << true
                                      << false << 0;
        QTest::newRow("a JSON array") << R"([{"role":"supervisor"}])"_ba << u"agent"_s << false << false << 0;
        QTest::newRow("not JSON") << "role=supervisor"_ba << u"agent"_s << false << false << 0;
    }
    void loadsTheCachedRole() {
        QFETCH(QByteArray, file);
        QFETCH(QString, role);
        QFETCH(bool, listen);
        QFETCH(bool, barge);
        QFETCH(int, roleSignals);
        QTemporaryDir folder;
        if (!file.isNull())
            QVERIFY(writeFile(folder.filePath(u"phone-role.json"_s), file));
        auto roleClient = client(folder.path());
        // The spy must exist before loadCachedRole(), since the signal count is checked right
        // after the call without running the event loop.
        QSignalSpy roleChanged(roleClient.get(), &PhoneRoleClient::roleChanged);
        roleClient->loadCachedRole();
        QCOMPARE(roleClient->role(), role);
        QCOMPARE(roleClient->wallboardVisible(), role != u"agent"_s);
        QCOMPARE(roleClient->features()->listen(), listen);
        QCOMPARE(roleClient->features()->barge(), barge);
        QCOMPARE(roleChanged.size(), roleSignals);
        // Never a session from the cache.
        QVERIFY(roleClient->sessionToken().isEmpty());
    }

    // A proven supervisor is written compactly with the user, the role, the features and the
    // time of writing, owner-only in a folder made owner-only; a later failure leaves the file.
    void provenRoleIsWrittenOwnerOnly() {
        QTemporaryDir root;
        // Neither config nor app exists yet, so the client has to create both levels, and both
        // modes are checked below.
        const QString folder = root.filePath(u"config/app"_s);
        sim::PlatformWorld::User *sup = m_platform.world().findUser(u"sup1"_s);
        // All four features are set explicitly, mixing on and off, so the expected file does not
        // depend on the demo data.
        sup->listen = true;
        sup->whisper = true;
        sup->barge = false;
        sup->agentPanel = false;
        storeLineSecret(u"sup1"_s, "pw:" + sup->password);
        auto roleClient = client(folder);
        QSignalSpy session(roleClient.get(), &PhoneRoleClient::sessionChanged);
        // Taken before detection starts, as a lower bound for savedAt.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        roleClient->detectRole(u"sup1"_s, u"line-secret/sup1@example.org"_s);
        QTRY_COMPARE_WITH_TIMEOUT(session.size(), 1, 20000);
        // The file is read with no further wait, so it has to be on disk by the time
        // sessionChanged has been seen.
        const QString path = folder + u"/phone-role.json"_s;
        const QByteArray written = readFile(path);
        QVERIFY(!written.contains(' '));
        const QJsonObject cache = QJsonDocument::fromJson(written).object();
        QCOMPARE(cache.value(u"user"_s).toString(), u"sup1"_s);
        QCOMPARE(cache.value(u"role"_s).toString(), u"supervisor"_s);
        const QJsonObject features = cache.value(u"features"_s).toObject();
        QCOMPARE(features.value(u"listen"_s), QJsonValue(true));
        QCOMPARE(features.value(u"whisper"_s), QJsonValue(true));
        // A missing key would give an undefined value, which differs from false, so features that
        // are off must be written out too.
        QCOMPARE(features.value(u"barge"_s), QJsonValue(false));
        QCOMPARE(features.value(u"agentPanel"_s), QJsonValue(false));
        QVERIFY(cache.value(u"savedAt"_s).toInteger() >= before);
        // An empty token would count as contained, so this also needs the proof to have left a
        // token.
        QVERIFY(!written.contains(roleClient->sessionToken()));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(root.filePath(u"config"_s)), 0700);

        // The platform now refuses: the role drops for this run, the file keeps the last proof.
        m_platform.script().always("POST", u"/api/phone/session"_s, sim::SimAnswer::error(401, u"no"_s));
        // Created after the first proof, so it counts only the refused attempt.
        QSignalSpy errors(roleClient.get(), &PhoneRoleClient::errorOccurred);
        roleClient->detectRole(u"sup1"_s, u"line-secret/sup1@example.org"_s);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        m_platform.script().clear();
        QCOMPARE(roleClient->role(), u"agent"_s);
        // Comparing all bytes includes savedAt, so even a rewrite with the same role and a newer
        // time would show.
        QCOMPARE(readFile(path), written);

        // The next start shows the proven role again.
        auto nextStart = client(folder);
        nextStart->loadCachedRole();
        QCOMPARE(nextStart->role(), u"supervisor"_s);
        QVERIFY(nextStart->features()->whisper());
    }
};

QTEST_GUILESS_MAIN(TestPhoneRoleCache)
#include "tst_PhoneRoleCache.moc"
