/*
 * Pins the numbers, texts and fallbacks of the TavrelEnums conversions. Values are converted to
 * and from the SDK's enums, turned into display text or id and name maps, and parsed back from
 * text. Many checks compare with literal numbers, so a renumbered enum fails even if its names
 * still match. Casts such as MediaEncryption(4) show what happens to values without a name. The
 * last test reads an enum from QML.
 */
#include "tool/enum/EnumsToString.h"
#include "tool/enum/TavrelEnums.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace TavrelEnums;

class TestTavrelEnums : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameNumberConversions();
    void conferenceLayout();
    void logLevels_data();
    void logLevels();
    void displayTexts();
    void presenceText_data();
    void presenceText();
    void transportText_data();
    void transportText();
    void comboEntries();
    void qmlScopedAndUncreatable();
};

// Qt Test runs this once before all other tests, so the registration is in place when the QML test
// starts.
void TestTavrelEnums::initTestCase() {
    registerMetaTypes();
}

// Samples both directions. The literals fix the numbers themselves: Connected is 7, Unauthorized
// and StateQueued are 11.
void TestTavrelEnums::sameNumberConversions() {
    QCOMPARE(int(toTavrel(CallState::Connected)), 7);
    QCOMPARE(fromTavrel(tavrel::Call::State::Released), CallState::Released);
    QCOMPARE(fromTavrel(tavrel::RegistrationState::Refreshing), RegistrationState::Refreshing);
    QCOMPARE(int(toTavrel(Reason::Unauthorized)), 11);
    QCOMPARE(toTavrel(MediaEncryption::Srtp), tavrel::MediaEncryption::SRTP);
    QCOMPARE(fromTavrel(tavrel::SecurityLevel::Unsafe), SecurityLevel::Unsafe);
    QCOMPARE(fromTavrel(tavrel::MagicSearch::Source::All), MagicSearchSource::All);
    QCOMPARE(fromTavrel(tavrel::Conference::SecurityLevel::EndToEnd), ConferenceSecurityLevel::EndToEnd);
    QCOMPARE(int(toTavrel(ChatMessageState::StateQueued)), 11);
}

// AudioOnly has no SDK layout of its own and goes out as Grid, so that conversion loses
// information.
void TestTavrelEnums::conferenceLayout() {
    QCOMPARE(toTavrel(ConferenceLayout::AudioOnly), tavrel::Conference::Layout::Grid);
    QCOMPARE(int(toTavrel(ConferenceLayout::ActiveSpeaker)), 1);
    QCOMPARE(int(fromTavrel(tavrel::Conference::Layout::ActiveSpeaker)), int(ConferenceLayout::ActiveSpeaker));
    QCOMPARE(toString(ConferenceLayout(7)), QStringLiteral("conference_layout_audio_only"));
    // An unknown layout borrows the audio-only text but keeps its own number, so the id in the map
    // is still 7.
    const QVariantMap entry = toVariant(ConferenceLayout(7));
    QCOMPARE(int(entry.value("id").value<ConferenceLayout>()), 7);
    QCOMPARE(entry.value("display_name").toString(), QStringLiteral("conference_layout_audio_only"));
}

// The SDK levels are single bits, while Qt has fewer types. Trace (2) and message (4) both become
// QtInfoMsg, as does the unknown 64.
void TestTavrelEnums::logLevels_data() {
    QTest::addColumn<int>("sdkLevel");
    QTest::addColumn<int>("qtType");
    QTest::newRow("debug") << 1 << int(QtDebugMsg);
    QTest::newRow("trace") << 2 << int(QtInfoMsg);
    QTest::newRow("message") << 4 << int(QtInfoMsg);
    QTest::newRow("warning") << 8 << int(QtWarningMsg);
    QTest::newRow("error") << 16 << int(QtCriticalMsg);
    QTest::newRow("fatal") << 32 << int(QtFatalMsg);
    QTest::newRow("unknown") << 64 << int(QtInfoMsg);
}

void TestTavrelEnums::logLevels() {
    QFETCH(int, sdkLevel);
    QTEST(int(fromTavrel(tavrel::LogLevel(sdkLevel))), "qtType");
    // Two SDK levels map to QtInfoMsg, so the way back has to pick one: it gives message (4), and
    // a trace does not survive a round trip.
    QCOMPARE(int(toTavrel(QtInfoMsg)), 4);
    QCOMPARE(int(toTavrel(QtDebugMsg)), 1);
    QCOMPARE(int(toTavrel(QtCriticalMsg)), 16);
    QCOMPARE(int(toTavrel(QtMsgType(5))), 2); // outside the named types
}

void TestTavrelEnums::displayTexts() {
    // A queued message has a valid state but no text, the same empty result as the unknown state
    // 12 below.
    QCOMPARE(toString(ChatMessageState::StateQueued), QString());
    // Without a catalogue a state reads its English text, never its id.
    QCOMPARE(toString(ChatMessageState::StateDisplayed), QStringLiteral("read"));
    QCOMPARE(toString(ChatMessageState::StateNotDelivered), QStringLiteral("error"));
    QCOMPARE(toString(ChatMessageState(12)), QString());
    QCOMPARE(toString(CallStatus::DeclinedElsewhere), QStringLiteral("DeclinedElsewhere"));
    QCOMPARE(toString(tavrel::Conference::SecurityLevel::PointToPoint), QStringLiteral("Point to point"));
    // Unlike the chat states above, an encryption without a catalogue shows its identifier.
    QCOMPARE(toString(MediaEncryption::Zrtp), QStringLiteral("media_encryption_post_quantum"));
    QCOMPARE(toString(MediaEncryption(4)), QString());
    EnumsToString texts;
    QCOMPARE(texts.dirToString(CallDir::Incoming), QStringLiteral("incoming"));
    QCOMPARE(texts.statusToString(CallStatus::Missed), QStringLiteral("Missed"));
}

// Matching is case-sensitive: "Online" gives 1, while "online" falls to 0 like empty or unknown
// text.
void TestTavrelEnums::presenceText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("presence");
    QTest::newRow("key name") << "Online" << 1;
    QTest::newRow("lower case") << "online" << 0;
    QTest::newRow("dnd") << "DoNotDisturb" << 3;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("junk") << "Elsewhere" << 0;
}

void TestTavrelEnums::presenceText() {
    QFETCH(QString, text);
    QTEST(int(fromString(text)), "presence");
    QCOMPARE(toString(Presence::Away), QStringLiteral("Away"));
}

// Unlike presence, transport names match in any case, so "DtLs" gives 3. An unknown name gives 0.
void TestTavrelEnums::transportText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("transport");
    QTest::newRow("tls lower case") << "tls" << 2;
    QTest::newRow("TCP") << "TCP" << 1;
    QTest::newRow("dtls mixed") << "DtLs" << 3;
    QTest::newRow("unknown") << "sctp" << 0;
}

void TestTavrelEnums::transportText() {
    QFETCH(QString, text);
    // Starts at Tcp, which is 1, so the "sctp" row proves that an unknown name overwrites the
    // variable with 0 instead of leaving it alone.
    TransportType transport = TransportType::Tcp;
    fromString(text, &transport);
    QTEST(int(transport), "transport");
    QCOMPARE(toString(TransportType::Tls), QStringLiteral("TLS"));
}

void TestTavrelEnums::comboEntries() {
    QVERIFY(toVariant(MediaEncryption(4)).isEmpty());
    // An unknown value yields an empty map but keeps its place, so the list has as many entries as
    // the input and the indexes still correspond.
    const QVariantList list = mediaEncryptionsToVariant({MediaEncryption::None, MediaEncryption(4)});
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].toMap().value("display_name").toString(), QStringLiteral("media_encryption_none"));
    QVERIFY(list[1].toMap().isEmpty());
    const QVariantList layouts = conferenceLayoutsToVariant({ConferenceLayout::Grid, ConferenceLayout::AudioOnly});
    QCOMPARE(int(layouts[1].toMap().value("id").value<ConferenceLayout>()), int(ConferenceLayout::AudioOnly));
}

void TestTavrelEnums::qmlScopedAndUncreatable() {
    QQmlEngine engine;
    QQmlComponent ok(&engine);
    ok.setData("import QtQml\nimport Tavrel\nQtObject { property int v: TavrelEnums.CallState.Connected }", QUrl());
    // create() hands ownership to the caller. The pointer is declared after the engine, so the
    // object is destroyed first.
    std::unique_ptr<QObject> object(ok.create());
    QVERIFY2(object, qPrintable(ok.errorString()));
    QCOMPARE(object->property("v").toInt(), 7);
    QQmlComponent refused(&engine);
    refused.setData("import Tavrel\nTavrelEnums {}", QUrl());
    std::unique_ptr<QObject> none(refused.create());
    QVERIFY(!none);
    // A null object alone could also come from a failed import; the message shows that creation
    // was refused because the type offers only enums.
    QVERIFY2(refused.errorString().contains("Only enums"), qPrintable(refused.errorString()));
}

// No window is shown, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestTavrelEnums)
#include "tst_TavrelEnums.moc"
