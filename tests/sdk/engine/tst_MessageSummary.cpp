/*
 * Feeds message-waiting bodies to MessageSummary::parse and checks that each is either read in
 * full or refused whole. A table gives the body, whether it is valid, the account and the counts
 * in short form. The test first compares validity, then the account, and last the counts, which
 * describe() turns into one string so that a single comparison covers them all. Refused rows leave
 * the last two columns empty, and these are not compared.
 */
#include "sdk/engine/MessageSummary.h"

#include <QTest>

using tavrel::MessageSummary;
using ContextClass = tavrel::MessageWaitingIndicationSummary::ContextClass;

// Bodies as RFC 3842 prints them (sections 5.2 and 6) and as servers vary them.
class TestMessageSummary : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

namespace {
// "class:new/old/newUrgent/oldUrgent" per counted class, joined by blanks.
QString describe(const MessageSummary &summary) {
    // The status comes first, so a summary without counts is just yes or no. Counts follow in the
    // order the summary holds them, which the expected strings must match.
    QStringList parts{summary.waiting ? QStringLiteral("yes") : QStringLiteral("no")};
    for (const auto &counts : summary.counts)
        parts << QStringLiteral("%1:%2/%3/%4/%5")
                     .arg(int(counts.contextClass))
                     .arg(counts.newMessages)
                     .arg(counts.oldMessages)
                     .arg(counts.newUrgent)
                     .arg(counts.oldUrgent);
    return parts.join(u' ');
}
} // namespace

void TestMessageSummary::parse_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("described"); // waiting, then class:new/old/newUrgent/oldUrgent

    // The class numbers come from the enum, so the expected strings hold if its values change.
    const QString voice = QString::number(int(ContextClass::Voice));
    const QString fax = QString::number(int(ContextClass::Fax));
    // Two new and eight old messages, with the urgent ones in brackets: none of the new, two of
    // the old.
    QTest::newRow("rfc 3842 section 6")
        << QByteArray("Messages-Waiting: yes\r\nMessage-Account: sip:alice@vmail.example.com\r\n"
                      "Voice-Message: 2/8 (0/2)\r\n")
        << true << "sip:alice@vmail.example.com" << "yes " + voice + ":2/8/0/2";
    // The headers after the blank line describe single messages. They must neither count nor make
    // the body invalid.
    QTest::newRow("rfc 3842 with message headers")
        << QByteArray("Messages-Waiting: yes\r\nMessage-Account: sip:alice@vmail.example.com\r\n"
                      "Voice-Message: 4/8 (1/2)\r\n\r\nTo: <alice@atlanta.example.com>\r\n"
                      "From: <bob@biloxi.example.com>\r\nSubject: carpool tomorrow?\r\n")
        << true << "sip:alice@vmail.example.com" << "yes " + voice + ":4/8/1/2";
    // A status line alone is enough; the account stays empty.
    QTest::newRow("nothing waiting, no counts") << QByteArray("Messages-Waiting: no\r\n") << true << ""
                                                << "no";
    // Blanks are free as well: none after the colon of the fax line, several inside its brackets.
    // Missing urgent counts read as 0.
    QTest::newRow("names without case, LF lines, no urgent part")
        << QByteArray("messages-waiting: YES\nvoice-message: 3/0\nFAX-MESSAGE:1/1 ( 0 / 1 )\n") << true << ""
        << "yes " + voice + ":3/0/0/0 " + fax + ":1/1/0/1";
    // A well-formed line of an unknown class costs only itself: the voice count after it is still
    // read.
    QTest::newRow("unknown class skipped")
        << QByteArray("Messages-Waiting: yes\r\nHologram-Message: 9/9\r\nVoice-Message: 1/0\r\n") << true << ""
        << "yes " + voice + ":1/0/0/0";
    QTest::newRow("no final line break") << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 5/6") << true
                                         << "" << "yes " + voice + ":5/6/0/0";
    // A good count does not make up for the missing status line.
    QTest::newRow("no status line") << QByteArray("Voice-Message: 2/8\r\n") << false << "" << "";
    QTest::newRow("status neither yes nor no") << QByteArray("Messages-Waiting: maybe\r\n") << false << "" << "";
    QTest::newRow("empty body") << QByteArray() << false << "" << "";
    // One malformed count refuses the whole body, although its status line is good; no partial
    // summary comes back.
    QTest::newRow("count without old") << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 2\r\n") << false
                                       << "" << "";
    QTest::newRow("letters in a count") << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 2/x\r\n") << false
                                        << "" << "";
    QTest::newRow("urgent part unclosed")
        << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 2/8 (0/2\r\n") << false << "" << "";
    // 4294967296 is 2^32, one more than an unsigned 32-bit number holds. It must be refused and
    // not wrap to 0; the next row takes the largest that fits.
    QTest::newRow("count past 32 bits")
        << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 4294967296/0\r\n") << false << "" << "";
    QTest::newRow("largest count") << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 4294967295/0\r\n")
                                   << true << "" << "yes " + voice + ":4294967295/0/0/0";
    QTest::newRow("line without colon") << QByteArray("Messages-Waiting: yes\r\ngarbage\r\n") << false << ""
                                        << "";
}

// The result is an optional. Its presence is compared before anything else, and refused rows
// return there, because reading an empty optional is undefined.
void TestMessageSummary::parse() {
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(QString, account);
    QFETCH(QString, described);
    const auto summary = MessageSummary::parse(body.toStdString());
    QCOMPARE(summary.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(QString::fromStdString(summary->account), account);
    QCOMPARE(describe(*summary), described);
}

// No application object is created: the parser is called directly and no event loop is involved.
QTEST_APPLESS_MAIN(TestMessageSummary)
#include "tst_MessageSummary.moc"
