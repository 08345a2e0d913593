// Contact text on a styled-text item: what reaches the item, and that a search never splits
// the entities of the escaping nor lets a name add markup.
#include "tool/text/PlainHighlight.h"
#include "tool/image/AvatarSource.h"

#include <QTextDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPlainHighlight : public QObject {
    Q_OBJECT

    // What a reader sees: the markup as Qt's rich-text reader renders it.
    static QString shown(const QString &markup) {
        QTextDocument document;
        document.setHtml(markup);
        return document.toPlainText();
    }

private slots:
    void bold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("markup");
        QTest::newRow("no part") << u"Ann <b>x</b>"_s << QString() << u"Ann &lt;b&gt;x&lt;/b&gt;"_s;
        QTest::newRow("plain match") << u"Jane Doe"_s << u"doe"_s << u"Jane <b>Doe</b>"_s;
        QTest::newRow("every occurrence") << u"anna"_s << u"a"_s << u"<b>a</b>nn<b>a</b>"_s;
        QTest::newRow("no match") << u"Jane"_s << u"zz"_s << u"Jane"_s;
        // The search "lt" must not split the entity the escaping made of "<".
        QTest::newRow("lt in a bracket name") << u"<Walt>"_s << u"lt"_s << u"&lt;Wa<b>lt</b>&gt;"_s;
        QTest::newRow("amp") << u"Tom & Amp"_s << u"amp"_s << u"Tom &amp; <b>Amp</b>"_s;
        QTest::newRow("bracket search") << u"a<b"_s << u"<"_s << u"a<b>&lt;</b>b"_s;
        QTest::newRow("entity in name") << u"&amp;"_s << u"amp"_s << u"&amp;<b>amp</b>;"_s;
        QTest::newRow("image tag") << u"<img src=\"http://127.0.0.1:1/x.png\">"_s << u"img"_s
                                   << u"&lt;<b>img</b> src=\"http://127.0.0.1:1/x.png\"&gt;"_s;
    }
    void bold() {
        QFETCH(QString, text);
        QFETCH(QString, part);
        QFETCH(QString, markup);
        QCOMPARE(PlainHighlight::bold(text, part), markup);
        // Whatever the search, the reader shows the name exactly as written.
        QCOMPARE(shown(PlainHighlight::bold(text, part)), text);
    }

    // Only a plain file of the avatars folder is a picture; the rest shows initials.
    void pictureSource_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("kept");
        QTest::newRow("own picture") << u"image://avatar/1b4e28ba.png"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("https") << u"https://127.0.0.1:1/face.png"_s << false;
        QTest::newRow("other provider") << u"image://internal/logo.svg"_s << false;
        QTest::newRow("no name") << u"image://avatar/"_s << false;
        QTest::newRow("path") << u"image://avatar/sub/face.png"_s << false;
        QTest::newRow("encoded parent") << u"image://avatar/..%2Fface.png"_s << false;
        QTest::newRow("dot dot") << u"image://avatar/%2E%2E"_s << false;
        QTest::newRow("backslash") << u"image://avatar/a\\b.png"_s << false;
        QTest::newRow("query") << u"image://avatar/a.png?x=1"_s << false;
        QTest::newRow("letter case of the scheme") << u"IMAGE://avatar/a.png"_s << false;
    }
    void pictureSource() {
        QFETCH(QString, uri);
        QFETCH(bool, kept);
        QCOMPARE(AvatarSource::pictureSource(uri), kept ? uri : QString());
    }
};

QTEST_MAIN(TestPlainHighlight)
#include "tst_PlainHighlight.moc"
