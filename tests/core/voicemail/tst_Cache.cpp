// The inbox cache over plain file hooks in a folder of the test: its file format (the format
// number, the page, the id sets and their limits), coalesced saves, loads answered later and
// never inside the call, storage that is not ready, an owner-only folder, and a destruction
// that waits for the writes.
#include "core/voicemail/Cache.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

using namespace Qt::StringLiterals;
using namespace VoicemailInbox;

namespace {
struct Loaded {
    int calls = 0;
    bool ok = false;
    CacheState state;
};

QByteArray json(const char *text) {
    return QByteArray(text).replace('\'', '"');
}
} // namespace

class TestCache : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::atomic<int> m_writes{0};
    bool m_ready = true;

    QString folder() const { return m_dir.filePath(u"voicemail-inbox"_s); }
    std::unique_ptr<Cache> cache() {
        CacheIo io;
        io.ready = [this] { return m_ready; };
        io.read = [](const QString &path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("unreadable");
            return file.readAll();
        };
        io.write = [this](const QString &path, const QByteArray &bytes) {
            ++m_writes;
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        return std::make_unique<Cache>(folder(), io);
    }
    std::shared_ptr<Loaded> load(Cache &c, const QString &key) {
        auto loaded = std::make_shared<Loaded>();
        c.load(key, [loaded](const CacheState &state, bool ok) {
            ++loaded->calls;
            loaded->ok = ok;
            loaded->state = state;
        });
        return loaded;
    }

private slots:
    void init() {
        m_ready = true;
        m_writes = 0;
        QDir(folder()).removeRecursively();
    }

    // What a stored file must hold to be taken.
    void format_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("minimal") << json("{'format':1,'page':{'entries':[]}}") << true;
        QTest::newRow("format as text") << json("{'format':'1','page':{'entries':[]}}") << false;
        QTest::newRow("format missing") << json("{'page':{'entries':[]}}") << false;
        QTest::newRow("format 2") << json("{'format':2,'page':{'entries':[]}}") << false;
        QTest::newRow("entries missing") << json("{'format':1,'page':{}}") << false;
        QTest::newRow("entries not an array") << json("{'format':1,'page':{'entries':{}}}") << false;
        QTest::newRow("page not an object") << json("{'format':1,'page':[]}") << false;
        QTest::newRow("array") << json("[]") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("not JSON") << QByteArray("\x01\x02") << false;
    }
    void format() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        const auto state = Cache::deserialize(bytes);
        QCOMPARE(state.has_value(), accepted);
        if (state)
            QVERIFY(!state->baseline); // missing reads as false
    }

    // Id sets: stored sorted, the greatest 2000 of a larger set; read as distinct non-empty
    // strings, a non-array as nothing.
    void idSets() {
        QSet<QString> many;
        for (int i = 0; i < 2001; ++i)
            many.insert(u"id-%1"_s.arg(i, 4, 10, QChar(u'0')));
        const QJsonArray written = idsToJson(many);
        QCOMPARE(written.size(), 2000);
        QCOMPARE(written.first().toString(), u"id-0001"_s);
        QCOMPARE(written.last().toString(), u"id-2000"_s);
        QCOMPARE(idsToJson({u"b"_s, u"B"_s, u"a"_s}), (QJsonArray{u"B"_s, u"a"_s, u"b"_s}));
        QCOMPARE(idsFromJson(QJsonArray{u"x"_s, u"x"_s, QString(), 5, u"y"_s}), (QSet<QString>{u"x"_s, u"y"_s}));
        QVERIFY(idsFromJson(QJsonValue(u"x"_s)).isEmpty());
        const auto state = Cache::deserialize(json("{'format':1,'page':{'entries':[]},'known':'a','hidden':['h','h',3]}"));
        QVERIFY(state);
        QVERIFY(state->known.isEmpty());
        QCOMPARE(state->hidden, QSet<QString>{u"h"_s});
    }

    // The page keeps its first 500 entries, written and read.
    void entryLimit() {
        CacheState big;
        big.page.valid = true;
        for (int i = 0; i < 501; ++i)
            big.page.entries << Entry{u"m%1"_s.arg(i), {}, {}, 0, false, {}};
        const auto back = Cache::deserialize(Cache::serialize(big));
        QVERIFY(back);
        QCOMPARE(back->page.entries.size(), 500);
        QCOMPARE(back->page.entries.last().id, u"m499"_s);
        QJsonArray entries;
        for (int i = 0; i < 600; ++i)
            entries.append(QJsonObject{{u"id"_s, u"s%1"_s.arg(i)}});
        const QByteArray stored = QJsonDocument(QJsonObject{{u"format"_s, 1}, {u"page"_s, QJsonObject{{u"entries"_s, entries}}}})
                                      .toJson(QJsonDocument::Compact);
        QCOMPARE(Cache::deserialize(stored)->page.entries.size(), 500);
    }

    // The written text is compact with its keys in ascending order, and round-trips.
    void writtenForm() {
        CacheState state;
        state.baseline = true;
        state.known = {u"b"_s, u"a"_s};
        state.pendingHeard = {u"a"_s};
        const QByteArray bytes = Cache::serialize(state);
        QVERIFY(bytes.startsWith("{\"ackedHeard\":[],\"baseline\":true,\"format\":1,\"hidden\":[],\"known\":[\"a\",\"b\"]"));
        QVERIFY(!bytes.contains(' '));
        const auto back = Cache::deserialize(bytes);
        QVERIFY(back && back->page.valid); // the page writer always writes "entries"
        QCOMPARE(back->known, state.known);
        QCOMPARE(back->pendingHeard, state.pendingHeard);
        QVERIFY(back->baseline);
    }

    // Two saves before the worker runs write once, the second state; a load right after reads it.
    void saveThenLoad() {
        auto c = cache();
        CacheState first;
        first.known = {u"one"_s};
        CacheState second;
        second.known = {u"two"_s};
        c->save(u"line"_s, first);
        c->save(u"line"_s, second);
        const auto loaded = load(*c, u"line"_s);
        QCOMPARE(loaded->calls, 0);
        QTRY_COMPARE(loaded->calls, 1);
        QVERIFY(loaded->ok);
        QCOMPARE(loaded->state.known, second.known);
        QVERIFY(m_writes <= 2);
        c->waitForIdle();
        QCOMPARE(int(QFileInfo(folder()).permissions() & 0x0077), 0); // owner-only folder
        // A cache made afresh on the folder, as at the next start, finds the key's file.
        auto next = cache();
        QCOMPARE(next->pathFor(u"line"_s), c->pathFor(u"line"_s));
        const auto again = load(*next, u"line"_s);
        QTRY_COMPARE(again->calls, 1);
        QVERIFY(again->ok);
        QCOMPARE(again->state.known, second.known);
        QVERIFY(c->pathFor(u"line"_s) != c->pathFor(u"other"_s));
        QVERIFY(QFileInfo(c->pathFor(u"line"_s)).fileName().contains(QRegularExpression(u"^voicemail-inbox-[0-9a-f]{32}\\.bin$"_s)));
    }

    // Nothing read or written while storage is not ready, for an empty key, or a missing file.
    void nothingWithoutStorage() {
        auto c = cache();
        m_ready = false;
        c->save(u"line"_s, CacheState());
        const auto notReady = load(*c, u"line"_s);
        QCOMPARE(notReady->calls, 0);
        QTRY_COMPARE(notReady->calls, 1);
        QVERIFY(!notReady->ok);
        c->waitForIdle();
        QCOMPARE(int(m_writes), 0);
        QVERIFY(!QFileInfo::exists(folder()));
        m_ready = true;
        const auto empty = load(*c, QString());
        const auto missing = load(*c, u"never saved"_s);
        QTRY_VERIFY(empty->calls == 1 && missing->calls == 1);
        QVERIFY(!empty->ok && !missing->ok);
        c->load(u"line"_s, {}); // no callback: nothing at all
        c->waitForIdle();
    }

    // Destroying the cache waits for its writes; a load in flight never answers.
    void destructionWaitsForWrites() {
        auto c = cache();
        CacheState state;
        state.known = {u"kept"_s};
        c->save(u"line"_s, state);
        const QString path = c->pathFor(u"line"_s);
        const auto loaded = load(*c, u"line"_s);
        c.reset();
        QVERIFY(QFileInfo::exists(path));
        QCoreApplication::processEvents();
        QCOMPARE(loaded->calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestCache)
#include "tst_Cache.moc"
