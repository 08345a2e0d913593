// The platform's voice list: taken whole, entries as they came, or refused whole.
#include "core/tts/TtsVoiceList.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// JSON written with single quotes, which read more easily in a table than escaped double ones.
QByteArray json(const char *text) {
    return QByteArray(text).replace('\'', '"');
}
} // namespace

class TestTtsVoiceList : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("taken");
        // The second voice has no language and is still taken, though Tts::parseVoices would drop
        // it.
        QTest::newRow("voices with their details")
            << json("{'voices':[{'id':'en-us-ava','name':'Ava','language':'en-US'},{'id':'de-de-mia','name':'Mia'}]}")
            << true;
        QTest::newRow("a voice without a name") << json("{'voices':[{'id':'en-us-ava'}]}") << true;
        // An empty array is a valid answer with no voices, which callers can tell from a refusal.
        QTest::newRow("no voices at all") << json("{'voices':[]}") << true;
        QTest::newRow("no list") << json("{'items':[]}") << false;
        QTest::newRow("a list that is no array") << json("{'voices':{'id':'a'}}") << false;
        // The good first entry does not help: one bad entry refuses the list.
        QTest::newRow("a voice that is no object") << json("{'voices':[{'id':'a'},'b']}") << false;
        QTest::newRow("a voice without an id") << json("{'voices':[{'id':'a'},{'name':'B'}]}") << false;
        QTest::newRow("a numeric id") << json("{'voices':[{'id':1}]}") << false;
        // A name may be missing, but if present it must be a string.
        QTest::newRow("a name that is no text") << json("{'voices':[{'id':'a','name':{'en':'A'}}]}") << false;
        // The names differ, so the id alone decides what counts as a duplicate.
        QTest::newRow("the same id twice") << json("{'voices':[{'id':'a','name':'A'},{'id':'a','name':'B'}]}") << false;
    }

    void read() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, taken);
        // A row with broken JSON would become an empty object and pass as refused for the wrong
        // reason.
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        const auto voices = TtsVoiceList::read(object);
        QCOMPARE(voices.has_value(), taken);
        // Comparing with the array from the reply proves that nothing was trimmed, filled in or
        // reordered.
        if (taken)
            QCOMPARE(*voices, object.value(u"voices"_s).toArray());
    }
};

QTEST_GUILESS_MAIN(TestTtsVoiceList)
#include "tst_TtsVoiceList.moc"
