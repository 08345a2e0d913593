// Reply bodies of the platform: one JSON object (or nothing) within the size limit is taken;
// anything else is refused whole, before a field of it is read.
#include "tool/network/PlatformReply.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// JSON written with single quotes, which read more easily in a table than escaped double ones.
QByteArray json(const char *text) {
    return QByteArray(text).replace('\'', '"');
}
} // namespace

class TestPlatformReply : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("fields");
        QTest::newRow("an object") << json("{'status':'available','calls':4}") << true << 2;
        QTest::newRow("an empty body") << QByteArray() << true << 0;
        QTest::newRow("a blank body") << " \r\n"_ba << true << 0;
        QTest::newRow("an array") << json("[{'id':'sale'}]") << false << 0;
        QTest::newRow("a bare string") << json("'ok'") << false << 0;
        QTest::newRow("cut short") << json("{'status':'avail") << false << 0;
        QTest::newRow("text after the object") << json("{'a':1}{'b':2}") << false << 0;
        QTest::newRow("an HTML error page") << "<html><body>502 Bad Gateway</body></html>"_ba << false << 0;
        // Blank padding keeps it valid JSON: only its size refuses it.
        QTest::newRow("an object past the limit")
            << json("{'a':1}") + QByteArray(PlatformReply::MaxBodyBytes, ' ') << false << 0;
        QTest::newRow("an object at the limit")
            << json("{'a':1}") + QByteArray(PlatformReply::MaxBodyBytes - 7, ' ') << true << 1;
    }

    void read() {
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        QFETCH(int, fields);
        const auto object = PlatformReply::read(body);
        QCOMPARE(object.has_value(), taken);
        if (taken)
            QCOMPARE(object->size(), fields);
    }
};

QTEST_GUILESS_MAIN(TestPlatformReply)
#include "tst_PlatformReply.moc"
