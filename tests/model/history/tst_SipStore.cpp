#include "model/history/SipStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The store of outgoing-call outcomes: keys, which codes are kept, sticky connection,
// writes only on change and the clean-up of files of calls no longer live.
class TestSipStore : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_writes = 0;
    bool m_failWrites = false;

    CallHistory::SipStore makeStore() {
        return CallHistory::SipStore(
            m_dir.path() + u"/outcomes"_s,
            [](const QString &path) {
                QFile f(path);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            },
            [this](const QString &path, const QByteArray &bytes) {
                ++m_writes;
                if (m_failWrites)
                    return false;
                QFile f(path);
                return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
            });
    }
    QJsonObject entry(const QString &uri, const QString &callId) {
        QFile f(m_dir.path() + u"/outcomes/"_s + CallHistory::SipStore::key(uri, callId) + u".json"_s);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

private slots:
    void init() {
        m_writes = 0;
        m_failWrites = false;
        QDir(m_dir.path() + u"/outcomes"_s).removeRecursively();
    }

    // The byte length prefix keeps ("ab", "c") and ("a", "bc") apart.
    void key() {
        const QByteArray expected =
            QCryptographicHash::hash("18:sip:é@example.comcid-1", QCryptographicHash::Sha256).toHex();
        QCOMPARE(CallHistory::SipStore::key(u"sip:é@example.com"_s, u"cid-1"_s), QString::fromLatin1(expected));
        QVERIFY(CallHistory::SipStore::key(u"ab"_s, u"c"_s) != CallHistory::SipStore::key(u"a"_s, u"bc"_s));
        QVERIFY(CallHistory::SipStore::key(QString(), u"c"_s).isEmpty());
        QVERIFY(CallHistory::SipStore::key(u"a"_s, QString()).isEmpty());
    }

    void codes_data() {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("stored");
        QTest::newRow("busy") << QList<int>{486} << 486;
        QTest::newRow("final code then a success code") << QList<int>{603, 200} << 603;
        QTest::newRow("provisional ignored") << QList<int>{180} << 0;
        QTest::newRow("700 ignored") << QList<int>{700} << 0;
        QTest::newRow("299 ignored, 300 kept") << QList<int>{299, 300} << 300;
        QTest::newRow("later final code replaces") << QList<int>{486, 603} << 603;
    }
    void codes() {
        QFETCH(QList<int>, codes);
        QFETCH(int, stored);
        auto store = makeStore();
        for (int code : codes)
            store.put(u"sip:a@x"_s, u"c1"_s, code, true); // connected, so the entry exists
        QCOMPARE(entry(u"sip:a@x"_s, u"c1"_s).value(u"code"_s).toInt(), stored);
    }

    // Connected once stays connected; an unchanged entry is not written again.
    void connectedIsStickyAndWritesOnlyOnChange() {
        auto store = makeStore();
        QVERIFY(store.put(u"sip:a@x"_s, u"c1"_s, 0, true));
        QCOMPARE(m_writes, 1);
        QVERIFY(store.put(u"sip:a@x"_s, u"c1"_s, 0, false));
        QVERIFY(store.put(u"sip:a@x"_s, u"c1"_s, 200, false));
        QCOMPARE(m_writes, 1);
        QCOMPARE(entry(u"sip:a@x"_s, u"c1"_s).value(u"connected"_s).toBool(), true);
        // A new store reads the file back: the flag still holds.
        auto again = makeStore();
        QVERIFY(again.put(u"sip:a@x"_s, u"c1"_s, 486, false));
        QCOMPARE(entry(u"sip:a@x"_s, u"c1"_s).value(u"connected"_s).toBool(), true);
        QCOMPARE(entry(u"sip:a@x"_s, u"c1"_s).value(u"code"_s).toInt(), 486);
    }

    void failures() {
        auto store = makeStore();
        QVERIFY(!store.put(QString(), u"c1"_s, 486, false));
        m_failWrites = true;
        QVERIFY(!store.put(u"sip:a@x"_s, u"c1"_s, 486, false));
        // The failed write is not remembered as done: it is tried again.
        m_failWrites = false;
        QVERIFY(store.put(u"sip:a@x"_s, u"c1"_s, 486, false));
        QCOMPARE(entry(u"sip:a@x"_s, u"c1"_s).value(u"code"_s).toInt(), 486);
    }

    // Only entry files of keys not live go; other files stay.
    void reconcile() {
        auto store = makeStore();
        QVERIFY(store.put(u"sip:a@x"_s, u"live"_s, 486, false));
        QVERIFY(store.put(u"sip:a@x"_s, u"gone"_s, 486, false));
        const QString root = m_dir.path() + u"/outcomes/"_s;
        const QString staged = root + CallHistory::SipStore::key(u"sip:a@x"_s, u"old"_s) + u".json.privacy-new"_s;
        for (const QString &name : {staged, root + u"README.json"_s, root + QString(64, u'A') + u".json"_s}) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(store.reconcile({CallHistory::SipStore::key(u"sip:a@x"_s, u"live"_s), QString()}));
        QVERIFY(!entry(u"sip:a@x"_s, u"live"_s).isEmpty());
        QVERIFY(entry(u"sip:a@x"_s, u"gone"_s).isEmpty());
        QVERIFY(!QFile::exists(staged));
        QVERIFY(QFile::exists(root + u"README.json"_s));
        QVERIFY(QFile::exists(root + QString(64, u'A') + u".json"_s));
    }
};

QTEST_GUILESS_MAIN(TestSipStore)
#include "tst_SipStore.moc"
