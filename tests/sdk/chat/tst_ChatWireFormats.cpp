// The chat's message formats read as the RFCs write them (RFC 3862, 5438 and 3994 examples)
// and what we write reads back the same.
#include "sdk/chat/CpimMessage.h"
#include "sdk/chat/ImdnDocument.h"
#include "sdk/chat/IsComposingDocument.h"

#include <QTest>

using namespace tavrel;

namespace {

std::string crlf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// RFC 5438 section 7.1.1.1 (the message asking for notifications), as a sender writes it.
const std::string kRfc5438Message = crlf("From: Alice <im:alice@example.com>\n"
                                         "To: Bob <im:bob@example.com>\n"
                                         "NS: imdn <urn:ietf:params:imdn>\n"
                                         "imdn.Message-ID: 34jk324j\n"
                                         "DateTime: 2006-04-04T12:16:49-05:00\n"
                                         "imdn.Disposition-Notification: positive-delivery, negative-delivery\n"
                                         "\n"
                                         "Content-type: text/plain\n"
                                         "Content-length: 12\n"
                                         "\n"
                                         "Hello World\n");

// RFC 5438 section 7.1.1.2 (a delivery notification), its body part.
const std::string kRfc5438DeliveryXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<imdn xmlns=\"urn:ietf:params:xml:ns:imdn\">\n"
                                        "   <message-id>34jk324j</message-id>\n"
                                        "   <datetime>2008-04-04T12:16:49-05:00</datetime>\n"
                                        "   <recipient-uri>im:bob@example.com</recipient-uri>\n"
                                        "   <original-recipient-uri>im:bob@example.com</original-recipient-uri>\n"
                                        "   <delivery-notification>\n"
                                        "      <status>\n"
                                        "         <delivered/>\n"
                                        "      </status>\n"
                                        "   </delivery-notification>\n"
                                        "</imdn>\n";

} // namespace

class TestChatWireFormats : public QObject {
    Q_OBJECT

private slots:
    void readsTheRfcMessage();
    void namespacesByDeclaration();
    void writesAndReadsBack();
    void noHeaderThroughAField();
    void refusesBrokenMessages_data();
    void refusesBrokenMessages();
    void notifications_data();
    void notifications();
    void refusesBrokenNotifications_data();
    void refusesBrokenNotifications();
    void composing();
};

void TestChatWireFormats::readsTheRfcMessage() {
    const auto cpim = CpimMessage::parse(kRfc5438Message);
    QVERIFY(cpim);
    QCOMPARE(cpim->from, std::string("Alice <im:alice@example.com>"));
    QCOMPARE(cpim->messageId, std::string("34jk324j"));
    QVERIFY(cpim->asksDelivery());
    QVERIFY(!cpim->asksDisplay());
    QCOMPARE(cpim->mediaType(), std::string("text/plain"));
    // The length names the text without the line end that follows it.
    QCOMPARE(cpim->body, std::string("Hello World\r"));
    QCOMPARE(CpimMessage::secondsOf(cpim->dateTime), 1144171009LL);
}

// A header counts by the namespace its prefix is declared for, not by the prefix's letters.
void TestChatWireFormats::namespacesByDeclaration() {
    const auto renamed = CpimMessage::parse(crlf("NS: MyFeatures <urn:ietf:params:imdn>\n"
                                                 "MyFeatures.Message-ID: abc\n"
                                                 "MyFeatures.Disposition-Notification: display\n\n"
                                                 "Content-Type: text/plain\n\nhi"));
    QVERIFY(renamed);
    QCOMPARE(renamed->messageId, std::string("abc"));
    QVERIFY(renamed->asksDisplay());
    const auto other = CpimMessage::parse(crlf("NS: imdn <urn:example:other>\nimdn.Message-ID: abc\n\nContent-Type: text/plain\n\nhi"));
    QVERIFY(other);
    QVERIFY(other->messageId.empty());
}

void TestChatWireFormats::writesAndReadsBack() {
    CpimMessage message;
    message.from = "<sip:alice@example.org>";
    message.to = "<sip:bob@example.org>";
    message.dateTime = CpimMessage::dateTimeOf(1767000000);
    message.messageId = "m1";
    message.dispositionNotification = "positive-delivery, display";
    message.replyTo = "m0";
    message.replaces = "m-1";
    message.ephemeralLifetime = 3600;
    message.body = "Grüße\r\n\r\nzweite Zeile";
    const auto read = CpimMessage::parse(message.toString());
    QVERIFY(read);
    QCOMPARE(read->from, message.from);
    QCOMPARE(read->dateTime, std::string("2025-12-29T09:20:00Z"));
    QCOMPARE(read->messageId, message.messageId);
    QVERIFY(read->asksDelivery() && read->asksDisplay());
    QCOMPARE(read->replyTo, message.replyTo);
    QCOMPARE(read->replaces, message.replaces);
    QCOMPARE(read->ephemeralLifetime, 3600);
    QCOMPARE(read->body, message.body);
    QCOMPARE(read->toString(), message.toString());
}

// A field holding a line break would add a header of the sender's choosing: it is left out.
void TestChatWireFormats::noHeaderThroughAField() {
    CpimMessage message;
    message.messageId = "x\r\nimdn.Disposition-Notification: display";
    message.body = "hi";
    const auto read = CpimMessage::parse(message.toString());
    QVERIFY(read);
    QVERIFY(read->messageId.empty());
    QVERIFY(!read->asksDisplay());
}

void TestChatWireFormats::refusesBrokenMessages_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no blank line") << QByteArray("From: <sip:a@b>\r\nTo: <sip:c@d>\r\n");
    QTest::newRow("no object headers end") << QByteArray("From: <sip:a@b>\r\n\r\nContent-Type: text/plain\r\n");
    QTest::newRow("a line that is no header") << QByteArray("From <sip:a@b>\r\n\r\nContent-Type: text/plain\r\n\r\nx");
    QTest::newRow("length past the end") << QByteArray("From: <sip:a@b>\r\n\r\nContent-Length: 99\r\n\r\nshort");
    QTest::newRow("too long") << QByteArray("From: <sip:a@b>\r\n\r\n\r\n") + QByteArray(int(CpimMessage::kMaxBytes), 'x');
}

void TestChatWireFormats::refusesBrokenMessages() {
    QFETCH(QByteArray, text);
    QVERIFY(!CpimMessage::parse(text.toStdString()));
}

void TestChatWireFormats::notifications_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("notification");
    QTest::addColumn<int>("status");
    QTest::newRow("RFC 5438 delivered") << QByteArray(kRfc5438DeliveryXml.c_str()) << int(ImdnDocument::Notification::Delivery)
                                        << int(ImdnDocument::Status::Delivered);
    // RFC 5438 section 7.2.1.2, the display notification.
    QTest::newRow("RFC 5438 displayed")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<imdn xmlns=\"urn:ietf:params:xml:ns:imdn\">\n"
                      "<message-id>34jk324j</message-id>\n<datetime>2008-04-04T12:16:49-05:00</datetime>\n"
                      "<recipient-uri>im:bob@example.com</recipient-uri>\n<display-notification>\n<status>\n<displayed/>\n"
                      "</status>\n</display-notification>\n</imdn>")
        << int(ImdnDocument::Notification::Display) << int(ImdnDocument::Status::Displayed);
    QTest::newRow("failed") << QByteArray("<imdn xmlns='urn:ietf:params:xml:ns:imdn'><message-id>a</message-id>"
                                          "<delivery-notification><status><failed/></status></delivery-notification></imdn>")
                            << int(ImdnDocument::Notification::Delivery) << int(ImdnDocument::Status::Failed);
}

void TestChatWireFormats::notifications() {
    QFETCH(QByteArray, xml);
    QFETCH(int, notification);
    QFETCH(int, status);
    const auto imdn = ImdnDocument::parse(xml.toStdString());
    QVERIFY(imdn);
    QVERIFY(!imdn->messageId.empty());
    QCOMPARE(int(imdn->notification), notification);
    QCOMPARE(int(imdn->status), status);
    // Ours reads back the same.
    const auto again = ImdnDocument::parse(imdn->toXml());
    QVERIFY(again);
    QCOMPARE(again->messageId, imdn->messageId);
    QCOMPARE(again->recipientUri, imdn->recipientUri);
    QCOMPARE(int(again->notification), notification);
    QCOMPARE(int(again->status), status);
}

void TestChatWireFormats::refusesBrokenNotifications_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("no message-id") << QByteArray("<imdn xmlns='urn:ietf:params:xml:ns:imdn'><delivery-notification><status>"
                                                 "<delivered/></status></delivery-notification></imdn>");
    QTest::newRow("no status") << QByteArray("<imdn xmlns='urn:ietf:params:xml:ns:imdn'><message-id>a</message-id>"
                                             "<delivery-notification/></imdn>");
    QTest::newRow("another namespace") << QByteArray("<imdn><message-id>a</message-id><delivery-notification><status><delivered/>"
                                                     "</status></delivery-notification></imdn>");
    QTest::newRow("an entity") << QByteArray("<!DOCTYPE imdn [<!ENTITY x 'y'>]><imdn xmlns='urn:ietf:params:xml:ns:imdn'>"
                                             "<message-id>&x;</message-id><delivery-notification><status><delivered/></status>"
                                             "</delivery-notification></imdn>");
    QTest::newRow("not well-formed") << QByteArray("<imdn xmlns='urn:ietf:params:xml:ns:imdn'><message-id>a</message-id>");
}

void TestChatWireFormats::refusesBrokenNotifications() {
    QFETCH(QByteArray, xml);
    QVERIFY(!ImdnDocument::parse(xml.toStdString()));
}

// RFC 3994 section 7 (active, with refresh) and our own written form.
void TestChatWireFormats::composing() {
    const auto active = IsComposingDocument::parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                   "<isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\"\n"
                                                   "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                                                   "  <state>active</state>\n  <contenttype>text/plain</contenttype>\n"
                                                   "  <refresh>90</refresh>\n</isComposing>");
    QVERIFY(active);
    QVERIFY(active->active);
    QCOMPARE(active->refresh, 90);
    IsComposingDocument idle;
    const auto read = IsComposingDocument::parse(idle.toXml());
    QVERIFY(read);
    QVERIFY(!read->active);
    QVERIFY(!IsComposingDocument::parse("<isComposing xmlns='urn:ietf:params:xml:ns:im-iscomposing'/>"));
}

QTEST_GUILESS_MAIN(TestChatWireFormats)
#include "tst_ChatWireFormats.moc"
