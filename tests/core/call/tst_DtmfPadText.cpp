// The keypad's text rules: what counts as a tone, how a paste is cut down and capped, and the
// history's rich text built from tone characters alone, masked one glyph per tone in privacy.
#include "core/call/DtmfPadText.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Each entry gets the same id, so the expected strings below also show that entries sharing an id
// are neither merged nor dropped.
QVariantMap entry(const QString &key, const QString &status) {
    return {{u"id"_s, 1}, {u"key"_s, key}, {u"status"_s, status}};
}
} // namespace

class TestDtmfPadText : public QObject {
    Q_OBJECT

private slots:
    void toneText_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("tones");
        // The comma counts as a tone and the input order is kept: from "a1b2,c#" only a, b and c
        // go, leaving "12,#".
        QTest::newRow("mixed") << u"a1b2,c#"_s << u"12,#"_s;
        QTest::newRow("none") << u"hello"_s << QString();
        QTest::newRow("card number") << u"4111 1111-1111 1111"_s << u"4111111111111111"_s;
        QTest::newRow("plus and letters dropped") << u"+33 (0)1 ext. 5*"_s << u"33015*"_s;
        // QChar::isDigit() accepts these full-width digits too, so the rule has to compare against
        // the ASCII characters themselves.
        QTest::newRow("full-width digits dropped") << u"\uFF11\uFF12"_s << QString();
    }
    void toneText() {
        QFETCH(QString, clipboard);
        QFETCH(QString, tones);
        QCOMPARE(DtmfPadText::toneText(clipboard), tones);
    }
    void pasteCap() {
        // The cap is inclusive: 64 characters still fit, 65 do not, and an empty text fits as
        // well.
        QVERIFY(DtmfPadText::pasteFits(QString(64, u'1')));
        QVERIFY(!DtmfPadText::pasteFits(QString(65, u'1')));
        QVERIFY(DtmfPadText::pasteFits(QString()));
    }
    void isTone() {
        for (const QChar c : u"0123456789*#,"_s)
            QVERIFY(DtmfPadText::isTone(QString(c)));
        // A tone is exactly one character: the empty string fails, and so does "12", although both
        // of its characters are tones.
        for (const QString &other : {u""_s, u"12"_s, u"a"_s, u"+"_s, u"<"_s})
            QVERIFY2(!DtmfPadText::isTone(other), qPrintable(other));
    }
    void historyHtml_data() {
        QTest::addColumn<QVariantList>("history");
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<QString>("html");
        const QVariantList three{entry(u"1"_s, u"sent"_s), entry(u"2"_s, u"failed"_s), entry(u"3"_s, u"pending"_s)};
        QTest::newRow("states") << three << false
                                << u"<font color=\"#f4f1e9\">1</font><s><font color=\"#e53935\">2</font></s>"
                                   "<font color=\"#a0a0a0\">3</font>"_s;
        // One bullet replaces each tone, so the number of tones and their states stay readable
        // while the digits do not.
        QTest::newRow("privacy keeps colours and strike") << three << true
                                << u"<font color=\"#f4f1e9\">\u2022</font><s><font color=\"#e53935\">\u2022</font></s>"
                                   "<font color=\"#a0a0a0\">\u2022</font>"_s;
        // Anything but a tone never reaches the markup.
        QTest::newRow("markup in a key") << QVariantList{entry(u"<b>"_s, u"sent"_s), entry(u"<img src=x>"_s, u"failed"_s),
                                                         entry(u"#"_s, u"sent"_s)}
                                         << false << u"<font color=\"#f4f1e9\">#</font>"_s;
        QTest::newRow("empty") << QVariantList{} << false << QString();
    }
    void historyHtml() {
        QFETCH(QVariantList, history);
        QFETCH(bool, privacy);
        QFETCH(QString, html);
        // The colours go in as sent, pending, failed, which is not the order of the entries in the
        // rows. They are passed in upper case and expected back in lower case, so the output holds
        // a normalised colour name rather than the caller's text.
        QCOMPARE(DtmfPadText::historyHtml(history, privacy, u"#F4F1E9"_s, u"#A0A0A0"_s, u"#E53935"_s), html);
    }
    // A colour that is not one is replaced, so no attribute can be broken out of.
    void coloursAreSanitised() {
        // The text starts with a valid colour name, so checking only its beginning would let the
        // quote through and close the attribute early. The string is judged as a whole and white
        // takes its place.
        const QString html = DtmfPadText::historyHtml({entry(u"5"_s, u"sent"_s)}, false, u"red\" onclick=\"x"_s,
                                                      u"#A0A0A0"_s, u"#E53935"_s);
        QCOMPARE(html, u"<font color=\"#ffffff\">5</font>"_s);
    }
};

QTEST_GUILESS_MAIN(TestDtmfPadText)
#include "tst_DtmfPadText.moc"
