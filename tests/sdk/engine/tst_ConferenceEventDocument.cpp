// The reader of conference-info notifications (RFC 4575) and the state they build: the RFC's
// own examples, the chat room a description names, and documents refused whole.
#include "sdk/conference/ConferenceEventState.h"
#include "sdk/engine/ConferenceEventDocument.h"
#include "tests/sdk/engine/ConferenceInfoExamples.h"

#include <QTest>

using namespace tavrel;
using Doc = ConferenceEventDocument;

// Qt Test runs each private slot in the order declared and calls a slot with a _data twin once for
// each row. Most tests parse one document with Doc directly. Only partialStatePatchesInOrder goes
// through ConferenceEventState, which remembers what earlier notifications said.
class TestConferenceEventDocument : public QObject {
    Q_OBJECT

private slots:
    void readsTheRfcFullState();
    void partialStatePatchesInOrder();
    void chatRoomOfTheDescription_data();
    void chatRoomOfTheDescription();
    void refused_data();
    void refused();
    void boundsAreEnforced();
};

void TestConferenceEventDocument::readsTheRfcFullState() {
    const auto doc = Doc::parse(conference_examples::kRfcFullState);
    // QVERIFY leaves the test on failure, so the dereferences below are reached only with a parsed
    // document.
    QVERIFY(doc);
    QCOMPARE(doc->entity, std::string("sips:conf233@example.com"));
    QCOMPARE(doc->part, Doc::Part::Full);
    QCOMPARE(doc->version, 1ul);
    // value_or turns a missing subject into an ordinary mismatch, so the optional is not
    // dereferenced while empty.
    QCOMPARE(doc->subject.value_or(""), std::string("Agenda: This month's goals"));
    QCOMPARE(doc->users.size(), size_t(2));
    const auto &bob = doc->users[0];
    QCOMPARE(bob.entity, std::string("sip:bob@example.com"));
    QCOMPARE(bob.displayText.value_or(""), std::string("Bob Hoskins"));
    QVERIFY(!bob.roles);
    QCOMPARE(bob.endpoints.size(), size_t(1));
    QCOMPARE(bob.endpoints[0].entity, std::string("sip:bob@pc33.example.com"));
    QCOMPARE(bob.endpoints[0].displayText.value_or(""), std::string("Bob's Laptop"));
    QCOMPARE(bob.endpoints[0].status.value_or(""), std::string("disconnected"));
    QCOMPARE(bob.endpoints[0].media.size(), size_t(1));
    QCOMPARE(bob.endpoints[0].media[0].id, std::string("1"));
    QCOMPARE(bob.endpoints[0].media[0].type, std::string("audio"));
    QCOMPARE(bob.endpoints[0].media[0].label, std::string("34567"));
    QCOMPARE(bob.endpoints[0].media[0].status, std::string("sendrecv"));
    QCOMPARE(doc->users[1].endpoints[0].entity, std::string("sip:4kfk4j392jsu@example.com;grid=433kj4j3u"));
    QCOMPARE(doc->users[1].endpoints[0].status.value_or(""), std::string("connected"));
    // Its <service-uris> names a web page only: no chat room.
    QCOMPARE(doc->chatRoom, std::optional<std::string>(std::string()));
}

// There are three outcomes to tell apart: the address of the chat entry, an empty string when a
// list holds no chat entry, and an unset optional when the description has no list.
void TestConferenceEventDocument::chatRoomOfTheDescription_data() {
    // The RFC's example with its <service-uris> replaced; the room read (nullopt: not given).
    QTest::addColumn<QByteArray>("serviceUris");
    QTest::addColumn<bool>("given");
    QTest::addColumn<QByteArray>("room");
    // The address stands before the purpose that qualifies it, so a reader going forward has to
    // hold the address until the purpose is known. The display text and the modification time must
    // be passed over without disturbing either.
    const QByteArray chat = "<entry><uri>sip:conf233-chat@example.com</uri><display-text>Chat</display-text>"
                            "<purpose>chat</purpose><modified><when>2005-03-04T20:00:00Z</when></modified></entry>";
    // The web page comes first, so taking the first address whatever its purpose would fail here.
    QTest::newRow("a chat entry among others")
        << "<service-uris><entry><uri>http://www.example.com/conf233/</uri><purpose>web-page</purpose></entry>" + chat +
               "</service-uris>"
        << true << QByteArray("sip:conf233-chat@example.com");
    QTest::newRow("the first of two") << "<service-uris>" + chat + "<entry><uri>sip:other@example.com</uri>"
                                                                   "<purpose>chat</purpose></entry></service-uris>"
                                      << true << QByteArray("sip:conf233-chat@example.com");
    // An empty list is a statement that there is no room, while a missing list says nothing about
    // one. Hence given is true here and false in the next row, though the room is empty in both.
    QTest::newRow("an empty list") << QByteArray("<service-uris/>") << true << QByteArray();
    QTest::newRow("no list") << QByteArray() << false << QByteArray();
}

void TestConferenceEventDocument::chatRoomOfTheDescription() {
    QFETCH(QByteArray, serviceUris);
    QFETCH(bool, given);
    QFETCH(QByteArray, room);
    QByteArray text = conference_examples::kRfcFullState;
    // indexOf gives -1 when a tag is not found. A missing closing tag would make "to" 14, that is
    // -1 plus the 15 characters of the tag, so both offsets are checked before the text is cut.
    const qsizetype from = text.indexOf("<service-uris>");
    const qsizetype to = text.indexOf("</service-uris>") + qsizetype(strlen("</service-uris>"));
    QVERIFY(from > 0 && to > from);
    // The range covers both tags, so the empty replacement of the last row removes the element
    // itself and not just its content.
    text.replace(from, to - from, serviceUris);
    const auto doc = Doc::parse(text.toStdString());
    QVERIFY(doc);
    // The next comparison maps an unset room and an empty one to the same text, so this line alone
    // separates the last two rows.
    QCOMPARE(doc->chatRoom.has_value(), given);
    QCOMPARE(QByteArray::fromStdString(doc->chatRoom.value_or(std::string())), room);
    QCOMPARE(doc->subject.value_or(""), std::string("Agenda: This month's goals"));
}

// The full state is version 1 and the partial state version 2. The calls depend on their order,
// since each outcome follows from the version the earlier calls left behind.
void TestConferenceEventDocument::partialStatePatchesInOrder() {
    ConferenceEventState state;
    // A partial state needs a full one to patch. With none held it is reported as a gap and leaves
    // nothing behind.
    QCOMPARE(state.apply(conference_examples::kRfcPartialState), ConferenceEventState::Outcome::Gap);
    QVERIFY(!state.hasState());
    QCOMPARE(state.apply(conference_examples::kRfcFullState), ConferenceEventState::Outcome::Applied);
    QCOMPARE(state.apply(conference_examples::kRfcPartialState), ConferenceEventState::Outcome::Applied);
    QCOMPARE(state.version(), 2ul);
    // The full state brought two users, and the patch leaves one, Bob.
    QCOMPARE(state.users().size(), size_t(1));
    const auto &bob = state.users()[0];
    // The patch changed the status and kept what it did not name.
    QCOMPARE(bob.endpoints[0].status.value_or(""), std::string("connected"));
    QCOMPARE(bob.endpoints[0].displayText.value_or(""), std::string("Bob's Laptop"));
    QCOMPARE(bob.endpoints[0].media.size(), size_t(1));
    QCOMPARE(bob.displayText.value_or(""), std::string("Bob Hoskins"));
    QCOMPARE(state.subject(), std::string("Agenda: This month's goals"));
    // Twice the same version, and an older full state: nothing changes.
    QCOMPARE(state.apply(conference_examples::kRfcPartialState), ConferenceEventState::Outcome::Stale);
    // Being full does not let a document win: version 1 arrives while 2 is held. Had it been
    // taken, the user count below would be two again.
    QCOMPARE(state.apply(conference_examples::kRfcFullState), ConferenceEventState::Outcome::Stale);
    QCOMPARE(state.users().size(), size_t(1));
    // Unreadable input is told apart from stale input, and the version held stays at 2.
    QCOMPARE(state.apply("<conference-info"), ConferenceEventState::Outcome::Unreadable);
    QCOMPARE(state.version(), 2ul);
}

void TestConferenceEventDocument::refused_data() {
    QTest::addColumn<QByteArray>("body");
    // Rows that test some other rule carry the right namespace. Without it they would be refused
    // for the namespace and pass without reaching the rule they name.
    const QByteArray ns = "xmlns=\"urn:ietf:params:xml:ns:conference-info\"";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not well formed") << "<conference-info " + ns + " entity=\"sip:c@x\" version=\"1\"><users>";
    // The entity is declared before it is used, so this text is well-formed XML and the refusal
    // has to come from the document type itself.
    QTest::newRow("document type")
        << "<!DOCTYPE conference-info [<!ENTITY x \"y\">]><conference-info " + ns +
               " entity=\"sip:c@x\" version=\"1\"><conference-description><subject>&x;</subject>"
               "</conference-description></conference-info>";
    QTest::newRow("other namespace") << QByteArray("<conference-info xmlns=\"urn:other\" entity=\"sip:c@x\" version=\"1\"/>");
    QTest::newRow("other root") << "<presence " + ns + " entity=\"sip:c@x\" version=\"1\"/>";
    QTest::newRow("no version") << "<conference-info " + ns + " entity=\"sip:c@x\"/>";
    QTest::newRow("version not a number") << "<conference-info " + ns + " entity=\"sip:c@x\" version=\"x1\"/>";
    QTest::newRow("no entity") << "<conference-info " + ns + " version=\"1\"/>";
    QTest::newRow("unknown state") << "<conference-info " + ns + " entity=\"sip:c@x\" version=\"1\" state=\"half\"/>";
    // Unlike "half" above, "deleted" is a state the RFC defines, but on the root element it is
    // refused as well.
    QTest::newRow("deleted document") << "<conference-info " + ns + " entity=\"sip:c@x\" version=\"1\" state=\"deleted\"/>";
    QTest::newRow("user without entity")
        << "<conference-info " + ns + " entity=\"sip:c@x\" version=\"1\"><users><user/></users></conference-info>";
    QTest::newRow("element inside a text")
        << "<conference-info " + ns + " entity=\"sip:c@x\" version=\"1\"><conference-description><subject>a<b/>"
                                      "</subject></conference-description></conference-info>";
    // The first root is complete and valid on its own, so the reader must go on to the end of the
    // input before it accepts.
    QTest::newRow("a second root") << "<conference-info " + ns + " entity=\"sip:c@x\" version=\"1\"/><conference-info/>";
}

void TestConferenceEventDocument::refused() {
    QFETCH(QByteArray, body);
    QVERIFY(!Doc::parse(body.toStdString()));
}

void TestConferenceEventDocument::boundsAreEnforced() {
    const std::string head = "<conference-info xmlns=\"urn:ietf:params:xml:ns:conference-info\" entity=\"sip:c@x\" "
                             "version=\"1\">";
    std::string users = "<users>";
    // The <= makes one user more than allowed: a limit of 3 would give u0 to u3, four in all. The
    // entities differ, so no two entries can count as the same user.
    for (size_t i = 0; i <= Doc::kMaxUsers; ++i)
        users += "<user entity=\"sip:u" + std::to_string(i) + "@x\"/>";
    QVERIFY(!Doc::parse(head + users + "</users></conference-info>"));
    std::string deep = head;
    // The tags are balanced and the element is unknown to the format, which leaves the nesting as
    // the reason for refusal. Depth therefore has to be counted in skipped elements too.
    for (int i = 0; i < Doc::kMaxDepth + 2; ++i)
        deep += "<extra>";
    for (int i = 0; i < Doc::kMaxDepth + 2; ++i)
        deep += "</extra>";
    QVERIFY(!Doc::parse(deep + "</conference-info>"));
    // The padding alone uses up the whole byte limit, so the tags around it push the document
    // over.
    QVERIFY(!Doc::parse(head + std::string(Doc::kMaxBytes, ' ') + "</conference-info>"));
    // A long subject is cut on a character boundary, not refused.
    std::string subject;
    // Each round adds one character of two bytes, so the subject is twice the limit in bytes.
    for (size_t i = 0; i < Doc::kMaxTextBytes; ++i)
        subject += "\xC3\xA9";
    const auto doc = Doc::parse(head + "<conference-description><subject>" + subject +
                                "</subject></conference-description></conference-info>");
    QVERIFY(doc);
    QVERIFY(doc->subject->size() <= Doc::kMaxTextBytes);
    // Every character here takes two bytes, so an odd size would mean one was split. A limit of 5
    // would have to cut at 4.
    QCOMPARE(doc->subject->size() % 2, size_t(0));
}

QTEST_GUILESS_MAIN(TestConferenceEventDocument)
#include "tst_ConferenceEventDocument.moc"
