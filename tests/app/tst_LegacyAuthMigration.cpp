/*
 * Runs LegacyAuthMigration against configuration files in a temporary directory and a keyring on a
 * private session bus. Each test writes its own file, loads it as a Config, migrates, then
 * compares the section list, the stored secrets, the log and the bytes on disk. The keyring is
 * shared by all tests and the refusal test kills it, so a test that needs a working keychain has
 * to be declared before that one.
 */
#include "app/LegacyAuthMigration.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "sdk/Config.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Each section covers one case: 0 has both secrets, 3 only an HA1, 5 an empty domain, 7 no secret,
// 63 is the last index looked at and 64 the first beyond it.
const QByteArray Legacy = R"([sip]
default_proxy=0
[auth_info_0]
username=alice
domain=example.com
passwd=s3cret
ha1=unused
[auth_info_3]
username=bob
domain=example.com
ha1=0123abcd
[auth_info_5]
username=carol
domain=
passwd=x
[auth_info_7]
username=dave
domain=example.com
[auth_info_63]
username=erin
domain=example.com
passwd=last
[auth_info_64]
username=zed
domain=example.com
passwd=late
)";
} // namespace

// Legacy SIP credentials leave the configuration only once the real keychain holds them.
class TestLegacyAuthMigration : public QObject {
    Q_OBJECT

private:
    PrivateSessionBus m_keyring;
    QTemporaryDir m_dir;

    // Returns null when the file cannot be written, so callers verify the result first. A name of
    // its own per test keeps one test's rewrite out of another's input.
    std::shared_ptr<tavrel::Config> configWith(const QString &name, const QByteArray &text) {
        const QString path = m_dir.filePath(name);
        if (!writeFileBytes(path, text))
            return nullptr;
        return tavrel::Config::create(path.toStdString(), std::string());
    }

    // Keeps the order in which the configuration lists its sections; the comparisons with whole
    // lists depend on it.
    static QStringList sections(const std::shared_ptr<tavrel::Config> &config) {
        QStringList names;
        for (const auto &name : config->getSectionsNamesList())
            names << QString::fromStdString(name);
        return names;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Must succeed before any test opens a key store, as they all talk to this keyring.
        QVERIFY(m_keyring.startWithKeyring());
    }

    void collectsOnlyTheSixtyFourSections() {
        const auto config = configWith(u"collect"_s, Legacy);
        QVERIFY(config);
        const QList<LegacyAuthSection> found = LegacyAuthMigration::collect(config);
        QList<int> indices;
        for (const auto &section : found)
            indices << section.index;
        // Collecting does not judge completeness: 5 and 7 are found although run later leaves them
        // in place. Gaps between indices do not end the search.
        QCOMPARE(indices, (QList<int>{0, 3, 5, 7, 63}));
        QCOMPARE(found.first().password, u"s3cret"_s);
        QCOMPARE(found.first().ha1, u"unused"_s);
        // A missing passwd entry reads as an empty string, which is how bob's section shows that
        // it has only an HA1.
        QCOMPARE(found.at(1).password, QString());
    }

    // The password wins over the HA1; sections without user, domain or secret stay, and so the
    // warning is written; the file is rewritten without the moved sections.
    void movesWhatTheKeychainAccepts() {
        const auto config = configWith(u"move"_s, Legacy);
        QVERIFY(config);
        LogCapture logs;
        NativeSecureKeyStore store(20000);
        // Three moved: alice, bob and erin, from sections 0, 3 and 63.
        QCOMPARE(LegacyAuthMigration::run(config, store), 3);
        QCOMPARE(logs.count(QtWarningMsg, u"some stored line credentials stay in the profile until the OS keychain "
                                          u"accepts them"_s),
                 1);
        // The entry is named by user and domain, and the prefix in front of the secret records its
        // kind, "pw:" or "ha1:".
        QCOMPARE(store.read(u"line-secret/alice@example.com"_s).bytes, QByteArray("pw:s3cret"));
        QCOMPARE(store.read(u"line-secret/bob@example.com"_s).bytes, QByteArray("ha1:0123abcd"));
        QCOMPARE(store.read(u"line-secret/erin@example.com"_s).bytes, QByteArray("pw:last"));
        QCOMPARE(store.read(u"line-secret/zed@example.com"_s).status, SecureKeyStore::NotFound);

        const QStringList left = sections(config);
        QCOMPARE(left, (QStringList{u"sip"_s, u"auth_info_5"_s, u"auth_info_7"_s, u"auth_info_64"_s}));
        // Written to disk: a fresh read of the file sees the same.
        const auto reread = tavrel::Config::create(config->getFilename(), std::string());
        QCOMPARE(sections(reread), left);
        // The moved secrets are gone from the file, and no log line ever held one.
        const QByteArray onDisk = readFileBytes(m_dir.filePath(u"move"_s));
        for (const QByteArray &secret : {"s3cret"_ba, "0123abcd"_ba, "last"_ba})
            QVERIFY2(!onDisk.contains(secret), secret.constData());
        for (const QString &line : logs.lines())
            for (const QString &secret : {u"s3cret"_s, u"0123abcd"_s})
                QVERIFY2(!line.contains(secret), qPrintable(line));
    }

    // Nothing legacy: no warning and no write.
    void nothingToMoveWritesNothing() {
        const QByteArray text = "[sip]\ndefault_proxy=0\n";
        const auto config = configWith(u"none"_s, text);
        QVERIFY(config);
        LogCapture logs;
        NativeSecureKeyStore store(20000);
        QCOMPARE(LegacyAuthMigration::run(config, store), 0);
        QCOMPARE(logs.count(QtWarningMsg, u"some stored line credentials"_s), 0);
        // Compared byte for byte, so even a rewrite that only changed the formatting would fail.
        QCOMPARE(readFileBytes(m_dir.filePath(u"none"_s)), text);
    }

    // The keychain refuses (its daemon is gone): everything stays, in memory and on disk.
    void refusedKeychainKeepsEverything() {
        const auto config = configWith(u"refused"_s, Legacy);
        QVERIFY(config);
        // Killed before run is called, so every write to the keychain meets a missing daemon.
        QVERIFY(m_keyring.killKeyring());
        LogCapture logs;
        NativeSecureKeyStore store(5000);
        QCOMPARE(LegacyAuthMigration::run(config, store), 0);
        QCOMPARE(logs.count(QtWarningMsg, u"some stored line credentials stay in the profile"_s), 1);
        QVERIFY(sections(config).contains(u"auth_info_0"_s));
        QCOMPARE(readFileBytes(m_dir.filePath(u"refused"_s)), Legacy);
    }

    void cleanupTestCase() {
        // Also reached after the keyring was killed above, so stop has to cope with a daemon that
        // is already gone.
        m_keyring.stop();
    }
};

QTEST_GUILESS_MAIN(TestLegacyAuthMigration)
#include "tst_LegacyAuthMigration.moc"
