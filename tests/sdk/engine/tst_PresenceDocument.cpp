// The presence document reader on the example documents of RFC 3863 and RFC 4480 and on hostile
// bodies, and what a document becomes as a contact's presence model.
#include "sdk/FriendPresenceSubscriptions.h"
#include "sdk/PresenceModel.h"
#include "sdk/engine/PresenceDocument.h"
#include "tests/sdk/engine/PidfExamples.h"

#include <QTest>

using tavrel::PresenceActivity;
using tavrel::PresenceDocument;
using namespace Qt::StringLiterals;

// Works in two steps. parse and bounds check the reader on its own: what it takes from a body,
// what it refuses and where its limits cut. model then passes a document that was read on to
// FriendPresenceSubscriptions::modelOf and checks what a contact shows for it. bounds has no
// table, because it builds its bodies from the limits of the reader.
class TestPresenceDocument : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void bounds();
    void model_data();
    void model();
};

namespace {
// RFC 3863 section 3.4.
const char *const kRfc3863Basic = R"(<?xml version="1.0" encoding="UTF-8"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf"
    entity="pres:someone@example.com">
  <tuple id="sg89ae">
    <status>
      <basic>open</basic>
    </status>
    <contact priority="0.8">tel:+09012345678</contact>
  </tuple>
</presence>
)";


// RFC 4480 section 4 (the example), with a device note, a mood's "other", an activities
// note and URLs that are never fetched.
const char *const kRfc4480 = R"(<?xml version="1.0" encoding="UTF-8"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf"
 xmlns:dm="urn:ietf:params:xml:ns:pidf:data-model"
 xmlns:r="urn:ietf:params:xml:ns:pidf:rpid"
 xmlns:c="urn:ietf:params:xml:ns:pidf:cipid"
 entity="pres:someone@example.com">
 <tuple id="bs35r9">
   <status>
     <basic>open</basic>
   </status>
   <dm:deviceID>urn:device:0003ba4811e3</dm:deviceID>
   <r:relationship><r:self/></r:relationship>
   <r:service-class><r:electronic/></r:service-class>
   <contact priority="0.8">im:someone@mobile.example.net</contact>
   <note xml:lang="en">Don't Disturb Me!</note>
   <note xml:lang="fr">Ne derangez pas, s'il vous plait</note>
   <timestamp>2005-10-27T16:49:29Z</timestamp>
 </tuple>
 <tuple id="ty4658">
   <status>
     <basic>open</basic>
   </status>
   <r:relationship><r:assistant/></r:relationship>
   <c:card>http://example.com/~assistant/card.vcd</c:card>
   <contact priority="1.0">mailto:assistant@example.com</contact>
 </tuple>
 <note>I'll be in Tokyo next week</note>
 <dm:device id="pc147">
   <r:user-input idle-threshold="600" last-input="2004-10-21T13:20:00.000-05:00">idle</r:user-input>
   <dm:deviceID>urn:device:0003ba4811e3</dm:deviceID>
   <dm:note>PC</dm:note>
 </dm:device>
 <dm:person id="p1">
   <r:activities from="2005-05-30T12:00:00+05:00" until="2005-05-30T17:00:00+05:00">
     <r:note>Far away</r:note>
     <r:away/>
   </r:activities>
   <r:class>calendar</r:class>
   <r:mood>
     <r:angry/>
     <r:other>brooding</r:other>
   </r:mood>
   <r:place-is>
     <r:audio>
       <r:noisy/>
     </r:audio>
   </r:place-is>
   <r:privacy><r:unintended-recipients/></r:privacy>
   <r:sphere>bowling league</r:sphere>
   <r:status-icon>http://example.com/play.gif</r:status-icon>
   <r:time-offset>-240</r:time-offset>
   <dm:note>Scoring 120</dm:note>
   <dm:timestamp>2005-05-30T16:09:44+05:00</dm:timestamp>
 </dm:person>
</presence>
)";

// A document of one tuple with that basic status, and a person with those activities.
QByteArray personDocument(const char *basic, const QByteArray &activities, const QByteArray &tupleExtra = {}) {
    // The arguments go in unescaped, so callers can pass markup as well as deliberately bad text.
    // Empty activities leave out the whole person element rather than writing an empty one, which
    // the rows about a tuple's own activity and notes rely on. The rpid prefix is declared on the
    // root, so activities may use it without declaring it.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf" xmlns:dm="urn:ietf:params:xml:ns:pidf:data-model"
  xmlns:rpid="urn:ietf:params:xml:ns:pidf:rpid" entity="sip:bob@example.com">
 <tuple id="t1"><status><basic>)") +
           basic + "</basic></status>" + tupleExtra + "</tuple>" +
           (activities.isEmpty() ? QByteArray()
                                 : "<dm:person id=\"p\"><rpid:activities>" + activities +
                                       "</rpid:activities></dm:person>") +
           "</presence>";
}

// Writes each note as language:text in the order of the document's list. A note without a language
// starts with the colon, as in ":Scoring 120".
QStringList notesOf(const PresenceDocument &document) {
    QStringList out;
    for (const auto &note : document.notes)
        out << QString::fromStdString(note.lang) + u':' + QString::fromStdString(note.content);
    return out;
}
} // namespace

void TestPresenceDocument::parse_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("activity");
    QTest::addColumn<QString>("description");
    // The order matters and is not that of the body. The RFC 4480 example has its tuples first and
    // the person last, yet the expected list starts with the person's note, goes on with the one
    // of the document and ends with those of the tuple.
    QTest::addColumn<QStringList>("notes");

    // Without an activity in the body both text columns are empty; that is no reason to refuse it.
    QTest::newRow("RFC 3863 basic") << QByteArray(kRfc3863Basic) << true << true << QString() << QString()
                                    << QStringList();
    QTest::newRow("RFC 3863 extended, prefixed")
        << QByteArray(kPidfRfc3863Extended) << true << true << QString() << QString()
        << QStringList{u"en:I'll be in Tokyo next week"_s, u"en:Don't Disturb Me!"_s,
                       u"fr:Ne derangez pas, s'il vous plait"_s};
    // The person's activity, not the mood's "other" nor the activities' note; device notes
    // are no presence notes.
    QTest::newRow("RFC 4480 example")
        << QByteArray(kRfc4480) << true << true << u"away"_s << QString()
        << QStringList{u":Scoring 120"_s, u":I'll be in Tokyo next week"_s, u"en:Don't Disturb Me!"_s,
                       u"fr:Ne derangez pas, s'il vous plait"_s};
    // Status and activity are read apart: the tuple is closed and the person is still busy.
    QTest::newRow("closed and busy") << personDocument("closed", "<rpid:busy/>") << true << false << u"busy"_s
                                     << QString() << QStringList();
    // The text inside other becomes the description; the activity keeps the element's name.
    QTest::newRow("other with its text")
        << personDocument("open", "<rpid:other>Do not disturb</rpid:other>") << true << true << u"other"_s
        << u"Do not disturb"_s << QStringList();
    // In document order: on-the-phone stands before meeting, and the later one is dropped.
    QTest::newRow("first activity wins")
        << personDocument("open", "<rpid:on-the-phone/><rpid:meeting/>") << true << true << u"on-the-phone"_s
        << QString() << QStringList();
    // The activities sit inside the tuple and no person is written, so the reader has to fall back
    // to them.
    QTest::newRow("a tuple's activity without a person's")
        << personDocument("open", {}, "<rpid:activities xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\">"
                                      "<rpid:permanent-absence/></rpid:activities>")
        << true << true << u"permanent-absence"_s << QString() << QStringList();
    // An empty presence element is a valid document. Being open needs a tuple that says so.
    QTest::newRow("no tuple is closed")
        << QByteArray(R"(<presence xmlns="urn:ietf:params:xml:ns:pidf" entity="sip:a@b"/>)") << true << false
        << QString() << QString() << QStringList();
    // Two misplaced elements say open, one under the root and one directly under the tuple; the
    // one inside status says closed. A reader that took any basic it met would report open.
    QTest::newRow("basic outside a tuple's status is ignored")
        << QByteArray(R"(<presence xmlns="urn:ietf:params:xml:ns:pidf" entity="sip:a@b"><basic>open</basic>
                        <tuple id="x"><basic>open</basic><status><basic>closed</basic></status></tuple></presence>)")
        << true << false << QString() << QString() << QStringList();
    // Entities that XML predefines and numeric references need no declaration and must still work,
    // although declared entities are refused further down: &#233; gives é and &amp; gives &.
    QTest::newRow("character references") << personDocument("open", {}, "<note>Caf&#233; &amp; co</note>")
                                          << true << true << QString() << QString()
                                          << QStringList{u":Café & co"_s};

    // Hostile or foreign bodies: refused whole.
    QTest::newRow("empty") << QByteArray() << false << false << QString() << QString() << QStringList();
    QTest::newRow("not XML") << QByteArray("open busy") << false << false << QString() << QString()
                             << QStringList();
    // The first 150 bytes end just after the start tag of the tuple, so both it and the root are
    // left open.
    QTest::newRow("cut short") << QByteArray(kRfc3863Basic).left(150) << false << false << QString() << QString()
                               << QStringList();
    // Each level repeats the one below ten times: a is 10 characters, b 100 and c 1000. That is a
    // small result, but two more levels would make 100000, so the body is refused for declaring
    // entities and not for what they grow to.
    QTest::newRow("entity expansion")
        << QByteArray(R"(<?xml version="1.0"?><!DOCTYPE presence [<!ENTITY a "aaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>
<presence xmlns="urn:ietf:params:xml:ns:pidf" entity="sip:a@b"><tuple id="t"><status><basic>open</basic>
</status><note>&c;</note></tuple></presence>)")
        << false << false << QString() << QString() << QStringList();
    // Resolving the entity would put the content of a local file into a note.
    QTest::newRow("external entity")
        << QByteArray(R"(<?xml version="1.0"?><!DOCTYPE presence [<!ENTITY x SYSTEM "file:///etc/passwd">]>
<presence xmlns="urn:ietf:params:xml:ns:pidf" entity="sip:a@b"><tuple id="t"><status><basic>open</basic>
</status><note>&x;</note></tuple></presence>)")
        << false << false << QString() << QString() << QStringList();
    // Nothing in the body uses the document type. Without that line it would be the valid empty
    // presence from the row above, so its mere presence must refuse it.
    QTest::newRow("external document type")
        << QByteArray(R"(<?xml version="1.0"?><!DOCTYPE presence SYSTEM "http://127.0.0.1:9/pidf.dtd">
<presence xmlns="urn:ietf:params:xml:ns:pidf" entity="sip:a@b"/>)")
        << false << false << QString() << QString() << QStringList();
    // XML calls an undeclared entity an error, so the body is refused rather than read with the
    // note left empty.
    QTest::newRow("undeclared entity")
        << personDocument("open", {}, "<note>&secret;</note>") << false << false << QString() << QString()
        << QStringList();
    // Element names and structure are right and only the namespace differs, so names must be
    // compared together with their namespace.
    QTest::newRow("wrong namespace")
        << QByteArray(R"(<presence xmlns="urn:ietf:params:xml:ns:cpim-pidf" entity="sip:a@b"><tuple id="t">
<status><basic>open</basic></status></tuple></presence>)")
        << false << false << QString() << QString() << QStringList();
    QTest::newRow("no namespace")
        << QByteArray(R"(<presence entity="sip:a@b"><tuple id="t"><status><basic>open</basic></status></tuple>
</presence>)")
        << false << false << QString() << QString() << QStringList();
    // The namespace is right and the root is not: status is a known element, but it cannot stand
    // for a document.
    QTest::newRow("another root") << QByteArray(R"(<status xmlns="urn:ietf:params:xml:ns:pidf"/>)") << false
                                  << false << QString() << QString() << QStringList();
    // Forty foreign elements inside each other, 41 levels with the root. As many are closed as
    // opened, so the body is well formed and its depth is what remains to refuse.
    QByteArray deep = "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" entity=\"sip:a@b\">";
    for (int i = 0; i < 40; ++i)
        deep += "<x:e xmlns:x=\"urn:x\">";
    for (int i = 0; i < 40; ++i)
        deep += "</x:e>";
    deep += "</presence>";
    QTest::newRow("nested too deep") << deep << false << false << QString() << QString() << QStringList();
    QByteArray huge = personDocument("open", "<rpid:away/>");
    // The blanks go between the XML declaration and the root, where white space is allowed. The
    // document stays well formed and as many bytes as the limit are added to it, so it is certain
    // to exceed the limit.
    huge.insert(huge.indexOf("<presence"), QByteArray(int(PresenceDocument::kMaxBytes), ' '));
    QTest::newRow("larger than the limit") << huge << false << false << QString() << QString() << QStringList();
}

// Validity is compared first, and a refused body ends the test there, since there is no document
// to look into. The other columns of such rows are not read.
void TestPresenceDocument::parse() {
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    const auto document = PresenceDocument::parse(body.toStdString());
    QCOMPARE(document.has_value(), valid);
    if (!document)
        return;
    QFETCH(bool, open);
    QFETCH(QString, activity);
    QFETCH(QString, description);
    QFETCH(QStringList, notes);
    QCOMPARE(document->open, open);
    QCOMPARE(QString::fromStdString(document->activity), activity);
    QCOMPARE(QString::fromStdString(document->activityDescription), description);
    QCOMPARE(notesOf(*document), notes);
}

// Notes are cut on a character boundary and counted; many elements are refused.
void TestPresenceDocument::bounds() {
    // Twenty notes of 1000 times U+00E4, which takes two bytes in UTF-8: 2000 bytes each. The
    // checks below need both numbers to reach the limits, so raising a limit past them means
    // longer input here.
    QByteArray notes;
    for (int i = 0; i < 20; ++i)
        notes += "<note>" + QString(1000, QChar(0xE4)).toUtf8() + "</note>";
    const auto document = PresenceDocument::parse(personDocument("open", {}, notes).toStdString());
    QVERIFY(document);
    // Notes beyond the limit are dropped and the document is still accepted.
    QCOMPARE(document->notes.size(), PresenceDocument::kMaxNotes);
    const QString cut = QString::fromStdString(document->notes.front().content);
    // The note fills the limit to the byte. This holds for an even limit, because characters of
    // two bytes cannot end on an odd one.
    QCOMPARE(document->notes.front().content.size(), PresenceDocument::kMaxNoteBytes);
    // Half as many characters as bytes, all intact. A cut inside a character would leave a broken
    // sequence, which fromStdString replaces by another character.
    QCOMPARE(cut, QString(int(PresenceDocument::kMaxNoteBytes / 2), QChar(0xE4)));

    // A cut just after a blank, an ASCII space or a wide one, keeps no blank at the end.
    const int bound = int(PresenceDocument::kMaxNoteBytes);
    // The two blanks differ in size: one byte for the space, three for U+3000. Trimming bytes
    // instead of characters would miss the second.
    for (const QString &blank : {u" "_s, QString(QChar(0x3000))}) {
        const QByteArray blankBytes = blank.toUtf8();
        // Long enough for the blank to end exactly on the limit: bound - 1 letters before a space,
        // bound - 3 before the wide one. The bbbb behind it lies past the limit and forces the
        // cut.
        const QByteArray kept(bound - int(blankBytes.size()), 'a');
        const auto longNote = PresenceDocument::parse(
            personDocument("open", {}, "<note>" + kept + blankBytes + "bbbb</note>").toStdString());
        QVERIFY(longNote);
        // The note comes back shorter than the limit, because the blank is removed after the cut.
        QCOMPARE(QByteArray::fromStdString(longNote->notes.front().content), kept);
    }

    QByteArray many;
    // The filler alone reaches the limit; presence, tuple, status and basic add four more elements
    // and go past it. They are siblings, so the depth stays small.
    for (int i = 0; i < PresenceDocument::kMaxElements; ++i)
        many += "<x:e xmlns:x=\"urn:x\"/>";
    // Keeps the filler below the byte limit, so that the refusal points to the number of elements
    // and not to the size.
    QVERIFY(many.size() < qsizetype(PresenceDocument::kMaxBytes));
    QVERIFY(!PresenceDocument::parse(personDocument("open", {}, many).toStdString()));
}

// All the bodies here are readable. lang is the language asked for, not the one written in the
// note, and an empty note column means that none is found.
void TestPresenceDocument::model_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("activityType"); // -1: none
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("note");

    QTest::newRow("open, no activity") << QByteArray(kRfc3863Basic) << true << -1 << u"en"_s << QString();
    // The list holds two notes without a language before this one, but a note in the language
    // asked for is preferred to them.
    QTest::newRow("away, note in English") << QByteArray(kRfc4480) << true << int(PresenceActivity::Type::Away)
                                          << u"en"_s << u"Don't Disturb Me!"_s;
    QTest::newRow("French note") << QByteArray(kRfc4480) << true << int(PresenceActivity::Type::Away) << u"fr"_s
                                 << u"Ne derangez pas, s'il vous plait"_s;
    // A note of no language speaks for every language.
    QTest::newRow("no note in German") << QByteArray(kRfc4480) << true << int(PresenceActivity::Type::Away)
                                       << u"de"_s << u"Scoring 120"_s;
    // The note is tagged EN-gb and is found for en: case does not count, and a regional tag serves
    // its main language.
    QTest::newRow("regional tag") << personDocument("open", {}, "<note xml:lang=\"EN-gb\">Lunch</note>") << true
                                  << -1 << u"en"_s << u"Lunch"_s;
    QTest::newRow("busy") << personDocument("open", "<rpid:busy/>") << true << int(PresenceActivity::Type::Busy)
                          << u"en"_s << QString();
    // The text of other does not turn into a note: the note expected is empty.
    QTest::newRow("other") << personDocument("open", "<rpid:other>dnd</rpid:other>") << true
                           << int(PresenceActivity::Type::Other) << u"en"_s << QString();
    // The hyphenated element name has to be mapped to its enum value.
    QTest::newRow("permanent absence") << personDocument("open", "<rpid:permanent-absence/>") << true
                                       << int(PresenceActivity::Type::PermanentAbsence) << u"en"_s << QString();
    QTest::newRow("worship, the last") << personDocument("open", "<rpid:worship/>") << true
                                       << int(PresenceActivity::Type::Worship) << u"en"_s << QString();
    // An activity that is not in the list gives Unknown and not -1, so a contact with a newer
    // activity still shows that there is one.
    QTest::newRow("a name RFC 4480 lacks") << personDocument("closed", "<rpid:frobnicating/>") << false
                                           << int(PresenceActivity::Type::Unknown) << u"en"_s << QString();
}

// Takes the path from text to a contact's presence: parse, then modelOf, then the getters.
void TestPresenceDocument::model() {
    QFETCH(QByteArray, body);
    QFETCH(bool, open);
    QFETCH(int, activityType);
    QFETCH(QString, lang);
    QFETCH(QString, note);
    const auto document = PresenceDocument::parse(body.toStdString());
    // Stops the row here if the body was refused, since the next line reads the optional.
    QVERIFY(document);
    const auto model = tavrel::FriendPresenceSubscriptions::modelOf(*document);
    QCOMPARE(model->getBasicStatus(),
             open ? tavrel::PresenceBasicStatus::Open : tavrel::PresenceBasicStatus::Closed);
    // A model without an activity returns null, which is written as -1 to fit the int column.
    QCOMPARE(model->getActivity() ? int(model->getActivity()->getType()) : -1, activityType);
    // The lookup by language happens here and may find nothing; the null check below turns that
    // into the empty string of the table.
    const auto found = model->getNote(lang.toStdString());
    QCOMPARE(found ? QString::fromStdString(found->getContent()) : QString(), note);
}

// A core application without a GUI is enough for the reader and the model.
QTEST_GUILESS_MAIN(TestPresenceDocument)
#include "tst_PresenceDocument.moc"
