// The readers of the text-to-speech replies: voices dropped one by one when malformed, greeting
// states refused whole, WAV replies raw or in strict base64 with the playback check, and the
// placeholders left in a text.
#include "core/tts/TtsData.h"
#include "core/tts/TtsWav.h"
#include "sim/SimWav.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// JSON written with single quotes, which read more easily in a table.
QJsonObject object(const char *text) {
    // Every apostrophe is swapped, so a fixture value cannot contain one. Text that fails to parse
    // gives an empty object, which makes a typo in a row look like a reply without keys.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}
} // namespace

// Qt Test runs each slot once per row of the table filled by the slot of the same name with
// "_data" added. QFETCH finds a column by name and type, so a renamed or retyped column must
// change in both places.
class TestTtsData : public QObject {
    Q_OBJECT

private slots:
    void voices_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("read"); // id|name|language|gender per voice
        // The absent name takes the id after trimming, and the absent gender leaves an empty last
        // field, hence the closing bar in "ava|ava|en-US|".
        QTest::newRow("trimmed, name from id")
            << object("{'voices':[{'id':'  ava  ','language':' en-US '}]}") << QStringList{u"ava|ava|en-US|"_s};
        // One bad entry costs only itself: Ava goes for want of a language, Leo stays, and his
        // gender " m " is trimmed to "m".
        QTest::newRow("no language dropped")
            << object("{'voices':[{'id':'ava','name':'Ava'},{'id':'leo','name':'Leo','language':'en-US','gender':' m '}]}")
            << QStringList{u"leo|Leo|en-US|m"_s};
        QTest::newRow("name not a string falls back to id")
            << object("{'voices':[{'id':'mia','name':7,'language':'de-DE'}]}") << QStringList{u"mia|mia|de-DE|"_s};
        // A blank name is not treated like a missing one: the id does not step in and the whole
        // voice is lost.
        QTest::newRow("blank name dropped") << object("{'voices':[{'id':'mia','name':'  ','language':'de-DE'}]}")
                                            << QStringList();
        // Repeated ids pass through here, whereas TtsVoiceList::read refuses a list that has them.
        QTest::newRow("not objects dropped, duplicates kept")
            << object("{'voices':[1,'x',{'id':'a','language':'l'},{'id':'a','language':'l'}]}")
            << QStringList{u"a|a|l|"_s, u"a|a|l|"_s};
        QTest::newRow("voices an object") << object("{'voices':{'id':'a','language':'l'}}") << QStringList();
        QTest::newRow("missing") << QJsonObject() << QStringList();
    }
    void voices() {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, read);
        QStringList got;
        // Joining the four fields lets one comparison cover their values, the number of voices and
        // their order.
        for (const Tts::Voice &v : Tts::parseVoices(reply))
            got << QStringList{v.id, v.name, v.language, v.gender}.join(u'|');
        QCOMPARE(got, read);
    }

    // The last two columns count only in accepted rows; in refused rows they are fillers that the
    // test never compares.
    void greetingState_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("activeCustom");
        QTest::addColumn<bool>("hasPrevious");
        QTest::newRow("previous null") << object("{'active':{'source':'default'},'previous':null}") << true << false << false;
        QTest::newRow("previous missing") << object("{'active':{'source':'custom','voice':'ava'}}") << true << true << false;
        QTest::newRow("previous custom") << object("{'active':{'source':'default'},'previous':{'source':'custom'}}")
                                         << true << false << true;
        // A good active greeting does not save the reply: a previous one that is present but
        // unreadable refuses the whole state, while null or missing just means there is none.
        QTest::newRow("previous bad source") << object("{'active':{'source':'default'},'previous':{'source':'other'}}")
                                             << false << false << false;
        QTest::newRow("previous not an object") << object("{'active':{'source':'default'},'previous':'x'}") << false
                                                << false << false;
        QTest::newRow("no active") << object("{'previous':{'source':'custom'}}") << false << false << false;
        QTest::newRow("capital C") << object("{'active':{'source':'Custom'}}") << false << false << false;
        QTest::newRow("source not a string") << object("{'active':{'source':1}}") << false << false << false;
    }
    void greetingState() {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, accepted);
        QFETCH(bool, activeCustom);
        QFETCH(bool, hasPrevious);
        const auto state = Tts::parseGreetingState(reply);
        QCOMPARE(state.has_value(), accepted);
        // Ends this row only. A refused reply has no value, so the reads below must not be
        // reached.
        if (!state)
            return;
        QCOMPARE(state->active.custom, activeCustom);
        QCOMPARE(state->hasPrevious, hasPrevious);
        // hasPrevious can stand in for the expected flag because the one row with a previous
        // greeting has a custom one. A row with a default previous greeting would need a column of
        // its own.
        QCOMPARE(state->previous.custom, hasPrevious);
    }

    // Texts are taken as they are: leading blanks stay; wrong types read as empty.
    void greetingFieldsAsSent() {
        const auto greeting = Tts::parseGreeting(
            object("{'source':'custom','text':'  Hi there','voice':'ava','language':'en-US','updatedAt':5}"));
        // QVERIFY leaves the function when it fails, which protects the dereferences that follow.
        QVERIFY(greeting);
        QCOMPARE(greeting->text, u"  Hi there"_s);
        QCOMPARE(greeting->voice, u"ava"_s);
        QCOMPARE(greeting->language, u"en-US"_s);
        QVERIFY(greeting->updatedAt.isEmpty());
        // A wrong type is forgiven in a field such as updatedAt, but not for the greeting itself,
        // which has to be an object.
        QVERIFY(!Tts::parseGreeting(QJsonValue(u"custom"_s)));
    }

    void wavReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        const QByteArray wav = sim::SimWav::tone(440, 200);
        const QByteArray b64 = wav.toBase64();
        // The size given to the header must match the zero bytes appended, here 19200 and below
        // 9600, so that the result depends on the format and not on a wrong length.
        QByteArray stereo48 = sim::SimWav::header(48000, 2, 19200) + QByteArray(19200, '\0');
        QByteArray rate96 = sim::SimWav::header(96000, 1, 9600) + QByteArray(9600, '\0');
        QTest::newRow("raw") << wav << true;
        QTest::newRow("raw stereo 48 kHz") << stereo48 << true;
        QTest::newRow("raw 96 kHz refused") << rate96 << false;
        // Thirty bytes keep the RIFF mark but end inside the header, which takes 44 bytes in a
        // plain PCM file.
        QTest::newRow("riff but cut") << wav.left(30) << false;
        QTest::newRow("riff that parses as JSON too") << QByteArray("RIFF") << false;
        QTest::newRow("wav key") << "{\"wav\":\"" + b64 + "\"}" << true;
        QTest::newRow("audio key, blanks around") << "  {\"audio\":\"" + b64 + "\"}\n" << true;
        // '%' is outside the base64 alphabet, so "wav" fails to decode and the reader goes on to
        // "audio" instead of giving up.
        QTest::newRow("bad wav then audio") << "{\"wav\":\"%%%\",\"audio\":\"" + b64 + "\"}" << true;
        QTest::newRow("empty wav then audio") << "{\"wav\":\"\",\"audio\":\"" + b64 + "\"}" << true;
        QTest::newRow("wav not a string") << QByteArray("{\"wav\":5}") << false;
        // Qt's default base64 decoding skips foreign characters and would return the intact audio
        // here, so this row fails if the strict option is lost.
        QTest::newRow("base64 with a foreign character") << "{\"wav\":\"" + b64.left(12) + "!" + b64.mid(12) + "\"}" << false;
        QTest::newRow("array") << QByteArray("[1]") << false;
        QTest::newRow("text") << QByteArray("hello") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void wavReplies() {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        const auto wav = TtsWav::fromResponse(body);
        QCOMPARE(wav.has_value(), accepted);
        if (wav)
            QVERIFY(wav->startsWith("RIFF"));
    }

    void placeholders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // Each placeholder is listed once, in order of first appearance.
        QTest::newRow("repeated") << u"{name} at {company}, {name}"_s << QStringList{u"{name}"_s, u"{company}"_s};
        QTest::newRow("empty braces") << u"a {} b"_s << QStringList();
        QTest::newRow("blank inside") << u"{first name}"_s << QStringList();
        // This row and the next pin the limit: 40 characters between the braces still count, 41 do
        // not.
        QTest::newRow("41 characters") << u"{"_s + QString(41, u'a') + u"}"_s << QStringList();
        QTest::newRow("40 characters") << u"{"_s + QString(40, u'a') + u"}"_s << QStringList{u"{"_s + QString(40, u'a') + u"}"_s};
        // The match is the inner pair and not "{{name}", so a brace cannot be part of a name.
        QTest::newRow("double braces") << u"{{name}}"_s << QStringList{u"{name}"_s};
        QTest::newRow("none") << u"Hello there"_s << QStringList();
    }
    void placeholders() {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QCOMPARE(TtsWav::placeholders(text), found);
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTtsData)
#include "tst_TtsData.moc"
