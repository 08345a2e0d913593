// The emoji catalogue as the picker reads it (categories, skin tones, keyword search) and the
// reactions list narrowed to one emoji.
#include "core/chat/emoji/EmojiModel.h"
#include "core/chat/emoji/EmojiProxy.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestEmojiModel : public QObject {
    Q_OBJECT

private slots:
    // Every category of the compiled-in file is there with its entries, "Component" too.
    void categories() {
        QFile file(u":/data/emoji/emoji.json"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.keys().size(), 10);
        EmojiModel model;
        for (auto it = root.constBegin(); it != root.constEnd(); ++it)
            QCOMPARE(model.count(it.key()), int(it.value().toArray().size()));
        QCOMPARE(model.count(u"Component"_s), 9);
        QCOMPARE(model.count(u"Search Result"_s), 0);
        QVERIFY(model.emoji(u"Nothing"_s, 0).isEmpty());
    }

    void skinTones_data() {
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("wave");
        QTest::newRow("default") << -1 << u"👋"_s;
        QTest::newRow("lightest") << 0 << u"👋🏻"_s;
        QTest::newRow("medium") << 2 << u"👋🏽"_s;
        QTest::newRow("darkest") << 4 << u"👋🏿"_s;
        QTest::newRow("beyond the tones") << 5 << u"👋"_s;
    }
    // The tones are stored forms, not composed; an emoji without tones has one form.
    void skinTones() {
        QFETCH(int, tone);
        EmojiModel model;
        QTEST(model.emoji(u"People & Body"_s, 0, tone), "wave");
        QCOMPARE(model.emoji(u"Smileys & Emotion"_s, 0, tone), u"😀"_s);
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("thumb") << u"thumb"_s << -1 << QStringList{u"👍"_s, u"👎"_s} << u"👎"_s;
        QTest::newRow("thumb, lightest") << u"thumb"_s << 0 << QStringList{u"👍🏻"_s, u"👎🏻"_s} << u"👎🏻"_s;
        // Under "cat" the animals come before the faces (categories by name), "catch" after.
        QTest::newRow("cat") << u"cat"_s << -1 << QStringList{u"🐱"_s, u"🐈"_s, u"🐈\u200d⬛"_s} << u"🫴"_s;
        QTest::newRow("smile") << u"smile"_s << -1 << QStringList{u"😃"_s} << QString();
        QTest::newRow("case counts") << u"Smile"_s << -1 << QStringList() << QString();
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(int, tone);
        QFETCH(QStringList, first);
        QFETCH(QString, last);
        EmojiModel model;
        const QStringList found = model.search(text, tone);
        QCOMPARE(found.mid(0, first.size()), first);
        if (!last.isEmpty())
            QCOMPARE(found.last(), last);
        QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), found.size()); // each once
        for (const QString &emoji : found)
            QVERIFY(emoji != u"🏻"_s); // components are never offered
    }

    // Reactions in list order, narrowed by emoji; the same filter again emits nothing; setting
    // the reactions always says so.
    void reactionsByEmoji() {
        EmojiProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy reactions(&proxy, &EmojiProxy::reactionsChanged);
        QSignalSpy filter(&proxy, &EmojiProxy::filterChanged);
        const QList<Reaction> all{Reaction(u"👍"_s, u"sip:a@x"_s), Reaction(u"❤"_s, u"sip:b@x"_s), Reaction(u"👍"_s, u"sip:c@x"_s)};
        proxy.setReactions(all);
        QCOMPARE(reactions.count(), 1);
        QCOMPARE(proxy.rowCount(), 3);
        QCOMPARE(proxy.data(proxy.index(2, 0), 0).value<Reaction>(), all.at(2));
        proxy.setFilter(u"👍"_s);
        QCOMPARE(proxy.rowCount(), 2);
        QCOMPARE(proxy.data(proxy.index(1, 0), 0).value<Reaction>().address(), u"sip:c@x"_s);
        proxy.setFilter(u"👍"_s);
        QCOMPARE(filter.count(), 1);
        proxy.setReactions(all);
        QCOMPARE(reactions.count(), 2);
        proxy.setFilter(QString());
        QCOMPARE(proxy.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestEmojiModel)
#include "tst_EmojiModel.moc"
