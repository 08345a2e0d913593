// The real engine and its core against hand-written wire text on loopback: the peer is a
// plain socket of the test, so every byte it sends is the test's own (folded and compact
// headers, copies of an INVITE on other branches, forked answers, redirections, OPTIONS,
// Require, UPDATE, the transport named in our Contact and RFC 4475's torture messages).
#include "sdk/Call.h"
#include "sdk/CallParams.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/Factory.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/TortureMessages.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <functional>
#include <optional>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

class Journal : public CoreListener {
public:
    void onCallStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &call, Call::State state,
                            const std::string &) override {
        states.push_back(state);
        if (state == Call::State::IncomingReceived)
            incoming = call;
    }
    bool seen(Call::State state) const { return std::find(states.begin(), states.end(), state) != states.end(); }
    std::vector<Call::State> states;
    std::shared_ptr<Call> incoming;
};

// Wire text as written in the tests: lines end in CRLF on the wire.
QByteArray crlf(QString text) {
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u"\n"_s, u"\r\n"_s);
    return text.toUtf8();
}

QString startLine(const QString &message) {
    return message.section(u"\r\n"_s, 0, 0);
}

// The first value of a header (long or compact name), unfolded; empty without one.
QString header(const QString &message, const QString &name, const QString &compact = {}) {
    const QString names = compact.isEmpty() ? QRegularExpression::escape(name)
                                            : QRegularExpression::escape(name) + u'|' + compact;
    const QRegularExpression re(u"^(?:"_s + names + u")[ \\t]*:[ \\t]*(.*(?:\\r\\n[ \\t]+.*)*)$"_s,
                                QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(message.section(u"\r\n\r\n"_s, 0, 0));
    if (!match.hasMatch())
        return {};
    return match.captured(1).replace(QRegularExpression(u"\\r\\n[ \\t]+"_s), u" "_s).trimmed();
}

QString tagOf(const QString &value) {
    const auto match = QRegularExpression(u";tag=([^;>\\s]+)"_s).match(value);
    return match.hasMatch() ? match.captured(1) : QString();
}

int statusOf(const QString &message) {
    return message.startsWith(u"SIP/2.0 "_s) ? message.mid(8, 3).toInt() : 0;
}

const QString kOffer = u"v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                       "m=audio 40000 RTP/AVP 0\r\na=sendrecv\r\n"_s;

// The test's end of the wire: one UDP socket, or a TCP connection to the engine.
class WirePeer {
public:
    bool openUdp() {
        if (!m_udp.bind(QHostAddress(u"127.0.0.1"_s), 0))
            return false;
        m_port = m_udp.localPort();
        return true;
    }
    bool openTcp(quint16 enginePort) {
        m_tcp.connectToHost(QHostAddress(u"127.0.0.1"_s), enginePort);
        if (!m_tcp.waitForConnected(5000))
            return false;
        m_port = m_tcp.localPort();
        return true;
    }
    QString address() const { return u"127.0.0.1:"_s + QString::number(m_port); }

    void send(const QString &text, quint16 enginePort) {
        const QByteArray bytes = crlf(text);
        if (m_tcp.state() == QAbstractSocket::ConnectedState) {
            m_tcp.write(bytes);
            m_tcp.flush();
        } else {
            m_udp.writeDatagram(bytes, QHostAddress(u"127.0.0.1"_s), enginePort);
        }
    }

    // Turns the core's loop until a message that satisfies wanted arrives; the ones before it
    // stay in what() in arrival order.
    std::optional<QString> next(const std::shared_ptr<Core> &core, const std::function<bool(const QString &)> &wanted,
                                int timeoutMs = 10000) {
        QElapsedTimer clock;
        clock.start();
        do {
            if (core)
                core->iterate();
            readSome();
            for (size_t i = m_taken; i < m_seen.size(); ++i)
                if (wanted(m_seen[i])) {
                    m_taken = i + 1;
                    return m_seen[i];
                }
        } while (clock.elapsed() < timeoutMs);
        return std::nullopt;
    }
    const std::vector<QString> &seen() const { return m_seen; }

private:
    void readSome() {
        if (m_tcp.state() == QAbstractSocket::ConnectedState) {
            m_tcp.waitForReadyRead(10);
            m_stream += m_tcp.readAll();
            // Framed by Content-Length.
            for (;;) {
                const int end = m_stream.indexOf("\r\n\r\n");
                if (end < 0)
                    break;
                const QString head = QString::fromUtf8(m_stream.left(end + 4));
                const int length = header(head, u"Content-Length"_s, u"l"_s).toInt();
                if (m_stream.size() < end + 4 + length)
                    break;
                m_seen.push_back(QString::fromUtf8(m_stream.left(end + 4 + length)));
                m_stream.remove(0, end + 4 + length);
            }
            return;
        }
        m_udp.waitForReadyRead(10);
        while (m_udp.hasPendingDatagrams()) {
            QByteArray datagram(int(m_udp.pendingDatagramSize()), '\0');
            m_udp.readDatagram(datagram.data(), datagram.size());
            m_seen.push_back(QString::fromUtf8(datagram));
        }
    }

    QUdpSocket m_udp;
    QTcpSocket m_tcp;
    QByteArray m_stream;
    quint16 m_port = 0;
    std::vector<QString> m_seen;
    size_t m_taken = 0;
};

auto response(int code, const QString &cseqMethod = {}) {
    return [code, cseqMethod](const QString &m) {
        return statusOf(m) == code && (cseqMethod.isEmpty() || header(m, u"CSeq"_s).endsWith(cseqMethod));
    };
}

auto request(const QString &method) {
    return [method](const QString &m) { return m.startsWith(method + u' '); };
}

// An INVITE from the peer to alice at the engine; fields replaced in the text.
QString peerInvite(const QString &peer, const QString &engine, const QString &branch = u"z9hG4bK-a1"_s,
                   const QString &transport = u"UDP"_s) {
    return u"INVITE sip:alice@"_s + engine + u" SIP/2.0\n"
           "Via: SIP/2.0/"_s + transport + u' ' + peer + u";branch="_s + branch + u"\n"
           "Max-Forwards: 70\n"
           "From: \"Bob\" <sip:bob@"_s + peer + u">;tag=bob-1\n"
           "To: <sip:alice@"_s + engine + u">\n"
           "Call-ID: wire-call-1@"_s + peer + u"\n"
           "CSeq: 1 INVITE\n"
           "Contact: <sip:bob@"_s + peer + u">\n"
           "Content-Type: application/sdp\n"
           "Content-Length: "_s + QString::number(kOffer.size()) + u"\n\n"_s + kOffer;
}

// The peer's answer to a request it received: its Via, From, To (tagged), Call-ID and CSeq,
// then the extra lines (with CRLF), then the body.
QString answerTo(const QString &req, const QString &status, const QString &toTag, const QString &extra = {},
                 const QString &body = {}) {
    QString to = header(req, u"To"_s, u"t"_s);
    if (tagOf(to).isEmpty() && !toTag.isEmpty())
        to += u";tag="_s + toTag;
    QString out = u"SIP/2.0 "_s + status + u"\n"_s;
    const auto vias = QRegularExpression(u"^Via:.*$"_s, QRegularExpression::MultilineOption).globalMatch(req);
    for (auto it = vias; it.hasNext();)
        out += it.next().captured(0).trimmed() + u'\n';
    out += u"From: "_s + header(req, u"From"_s, u"f"_s) + u"\nTo: "_s + to + u"\nCall-ID: "_s +
           header(req, u"Call-ID"_s, u"i"_s) + u"\nCSeq: "_s + header(req, u"CSeq"_s) + u'\n' + extra;
    if (!body.isEmpty())
        out += u"Content-Type: application/sdp\n"_s;
    out += u"Content-Length: "_s + QString::number(crlf(body).size()) + u"\n\n"_s + body;
    return out;
}

} // namespace

class TestLibreWire : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tryingBeforeTheApplicationLoop();
    void mergedInviteAndUnknownDialogs();
    void foldedAndCompactIncomingInvite();
    void foldedAnswerConnects();
    void forkedSecondAnswerAcknowledgedAndEnded();
    void optionsRequireAndUpdate();
    void redirectionFollowedInQOrder();
    void contactNamesTheTransportUsed();
    void tortureMessages_data();
    void tortureMessages();
    void badLengthAnswerDropped_data();
    void badLengthAnswerDropped();
    void longAndOversizedMessages();

private:
    std::shared_ptr<Core> makeCore();
    std::shared_ptr<Call> callPeer(WirePeer &peer, QString &invite);

    std::shared_ptr<Journal> m_journal;
    std::shared_ptr<Core> m_core;
    quint16 m_udpPort = 0, m_tcpPort = 0;
    QString m_engine; // host:port of the engine over UDP
};

void TestLibreWire::init() {
    m_journal = std::make_shared<Journal>();
    m_core = makeCore();
    QVERIFY(m_core);
}

void TestLibreWire::cleanup() {
    if (m_core) {
        m_core->terminateAllCalls();
        for (int i = 0; i < 5; ++i)
            m_core->iterate();
        m_core->stop();
        m_core->iterate();
    }
    m_core.reset();
}

std::shared_ptr<Core> TestLibreWire::makeCore() {
    LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = -1;
    options.tcpPort = -1;
    options.tlsPort = 0;
    auto engine = createLibreEngine(options);
    if (!engine)
        return nullptr;
    const QString udp = QString::fromStdString(engine->contactHost("udp"));
    const QString tcp = QString::fromStdString(engine->contactHost("tcp"));
    m_engine = udp;
    m_udpPort = quint16(udp.section(u':', -1).toUInt());
    m_tcpPort = quint16(tcp.section(u':', -1).toUInt());
    auto core = Core::create(realEngineConfig({}), std::move(engine));
    core->addListener(m_journal);
    if (core->start() != 0)
        return nullptr;
    return core;
}

// The core calls bob at the peer; invite receives the INVITE as it arrived.
std::shared_ptr<Call> TestLibreWire::callPeer(WirePeer &peer, QString &invite) {
    auto call = m_core->inviteAddress(Address::parse("sip:bob@" + peer.address().toStdString()));
    if (!call)
        return nullptr;
    const auto got = peer.next(m_core, request(u"INVITE"_s));
    if (!got)
        return nullptr;
    invite = *got;
    return call;
}

// The engine says "100 Trying" to an INVITE by itself, before the application's loop turns.
void TestLibreWire::tryingBeforeTheApplicationLoop() {
    WirePeer peer;
    QVERIFY(peer.openUdp());
    peer.send(peerInvite(peer.address(), m_engine), m_udpPort);
    const auto trying = peer.next(nullptr, response(100, u"INVITE"_s));
    QVERIFY2(trying, "no 100 Trying without the core's loop");
    QVERIFY(header(*trying, u"Via"_s).contains(u"z9hG4bK-a1"_s));
    QVERIFY(peer.next(m_core, response(180)));
}

// A second copy of a ringing INVITE on another branch is refused 482 and never answers the
// call; requests with a To tag of no dialog get 481 (RFC 3261 sections 8.2.2.2, 12.2.2).
void TestLibreWire::mergedInviteAndUnknownDialogs() {
    WirePeer peer;
    QVERIFY(peer.openUdp());
    peer.send(peerInvite(peer.address(), m_engine), m_udpPort);
    const auto ringing = peer.next(m_core, response(180));
    QVERIFY(ringing);
    QVERIFY(header(*ringing, u"Via"_s).contains(u"z9hG4bK-a1"_s));
    peer.send(peerInvite(peer.address(), m_engine, u"z9hG4bK-a2"_s), m_udpPort);
    const auto merged = peer.next(m_core, [](const QString &m) { return statusOf(m) >= 200; });
    QVERIFY(merged);
    QCOMPARE(statusOf(*merged), 482);
    QVERIFY(header(*merged, u"Via"_s).contains(u"z9hG4bK-a2"_s));
    QVERIFY(m_journal->incoming);
    QCOMPARE(m_journal->incoming->getState(), Call::State::IncomingReceived);

    // A BYE in another dialog of the same call (a To tag that is not ours).
    const QString otherDialog = u"BYE sip:alice@"_s + m_engine + u" SIP/2.0\nVia: SIP/2.0/UDP "_s + peer.address() +
                                u";branch=z9hG4bK-b1\nMax-Forwards: 70\nFrom: <sip:bob@"_s + peer.address() +
                                u">;tag=bob-1\nTo: <sip:alice@"_s + m_engine +
                                u">;tag=not-ours\nCall-ID: wire-call-1@"_s + peer.address() +
                                u"\nCSeq: 2 BYE\nContent-Length: 0\n\n"_s;
    peer.send(otherDialog, m_udpPort);
    const auto refused = peer.next(m_core, response(481, u"BYE"_s));
    QVERIFY(refused);
    QCOMPARE(m_journal->incoming->getState(), Call::State::IncomingReceived);
    // An INFO in a dialog no call or subscription has.
    QString unknown = otherDialog;
    unknown.replace(u"BYE"_s, u"INFO"_s).replace(u"wire-call-1@"_s, u"nobody@"_s).replace(u"-b1"_s, u"-c1"_s);
    peer.send(unknown, m_udpPort);
    QVERIFY(peer.next(m_core, response(481, u"INFO"_s)));
    QVERIFY(!m_journal->seen(Call::State::Connected));
}

// Folded header lines and compact names in a request (RFC 3261 sections 7.3.1, 7.3.3).
void TestLibreWire::foldedAndCompactIncomingInvite() {
    WirePeer peer;
    QVERIFY(peer.openUdp());
    const QString p = peer.address();
    const QString invite = u"INVITE sip:alice@"_s + m_engine + u" SIP/2.0\n"
                           "v: SIP/2.0/UDP "_s + p + u";branch=z9hG4bK-f1\n"
                           "Max-Forwards: 70\n"
                           "f: \"Bob\n  Folded\" <sip:bob@"_s + p + u">\n ;tag=bob-f\n"
                           "t: <sip:alice@"_s + m_engine + u">\n"
                           "i: folded-1@"_s + p + u"\n"
                           "CSeq:\n 1\n INVITE\n"
                           "m: <sip:bob@"_s + p + u">\n"
                           "Subject: a subject\n\tthat goes on\n"
                           "k: norefersub\n"
                           "c: application/sdp\n"
                           "l: "_s + QString::number(kOffer.size()) + u"\n\n"_s + kOffer;
    peer.send(invite, m_udpPort);
    const auto ringing = peer.next(m_core, [](const QString &m) { return statusOf(m) >= 180; });
    QVERIFY(ringing);
    QCOMPARE(statusOf(*ringing), 180);
    QVERIFY(m_journal->incoming);
    QCOMPARE(m_journal->incoming->getRemoteAddress()->getDisplayName(), std::string("Bob Folded"));
    QCOMPARE(m_journal->incoming->getRemoteAddress()->asStringUriOnly(), "sip:bob@" + p.toStdString());
    // The dialog's later requests carry the caller's tag as written across the fold.
    QCOMPARE(m_journal->incoming->terminate(), 0);
    const auto declined = peer.next(m_core, [](const QString &m) { return statusOf(m) >= 300; });
    QVERIFY(declined);
    QVERIFY(header(*declined, u"From"_s).contains(u"tag=bob-f"_s));
}

// A 200 with folded lines and compact names connects the call (it used to be dropped and the
// call stayed ringing).
void TestLibreWire::foldedAnswerConnects() {
    WirePeer peer;
    QVERIFY(peer.openUdp());
    QString invite;
    auto call = callPeer(peer, invite);
    QVERIFY(call);
    QString answer = answerTo(invite, u"200 OK"_s, u"bob-ok"_s,
                              u"m:\n  <sip:bob@"_s + peer.address() + u">\nAllow: INVITE, ACK,\n BYE, UPDATE\n"_s, kOffer);
    answer.replace(u"Content-Type: application/sdp"_s, u"c: application/sdp"_s);
    peer.send(answer, m_udpPort);
    const auto ack = peer.next(m_core, request(u"ACK"_s));
    QVERIFY(ack);
    QVERIFY(startLine(*ack).startsWith(u"ACK sip:bob@"_s + peer.address()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 10000);
}

// A second 2xx from another branch of a forking proxy is acknowledged and ended with a BYE;
// the call keeps the first (RFC 3261 section 13.2.2.4).
void TestLibreWire::forkedSecondAnswerAcknowledgedAndEnded() {
    WirePeer peer;
    QVERIFY(peer.openUdp());
    QString invite;
    auto call = callPeer(peer, invite);
    QVERIFY(call);
    const QString contact = u"Contact: <sip:bob@"_s + peer.address() + u">\n"_s;
    peer.send(answerTo(invite, u"200 OK"_s, u"branch-a"_s, contact, kOffer), m_udpPort);
    const auto ackA = peer.next(m_core, request(u"ACK"_s));
    QVERIFY(ackA);
    QCOMPARE(tagOf(header(*ackA, u"To"_s)), u"branch-a"_s);
    QString second = answerTo(invite, u"200 OK"_s, u"branch-b"_s,
                              u"Contact: <sip:bob-phone2@"_s + peer.address() + u">\n"_s, kOffer);
    peer.send(second, m_udpPort);
    const auto ackB = peer.next(m_core, request(u"ACK"_s));
    QVERIFY(ackB);
    QCOMPARE(tagOf(header(*ackB, u"To"_s)), u"branch-b"_s);
    const auto bye = peer.next(m_core, request(u"BYE"_s));
    QVERIFY(bye);
    QCOMPARE(tagOf(header(*bye, u"To"_s)), u"branch-b"_s);
    QVERIFY(startLine(*bye).startsWith(u"BYE sip:bob-phone2@"_s));
    peer.send(answerTo(*bye, u"200 OK"_s, {}), m_udpPort);
    for (int i = 0; i < 10; ++i)
        m_core->iterate();
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
}

// OPTIONS tells what we allow, accept and support; an unknown Require is refused 420; UPDATE
// in the confirmed dialog refreshes it or carries an offer (RFC 3261 sections 11, 8.2.2.3;
// RFC 3311).
void TestLibreWire::optionsRequireAndUpdate() {
    WirePeer peer;
    QVERIFY(peer.openUdp());
    const QString p = peer.address();
    const QString options = u"OPTIONS sip:alice@"_s + m_engine + u" SIP/2.0\nVia: SIP/2.0/UDP "_s + p +
                            u";branch=z9hG4bK-o1\nMax-Forwards: 70\nFrom: <sip:bob@"_s + p +
                            u">;tag=o1\nTo: <sip:alice@"_s + m_engine + u">\nCall-ID: options-1@"_s + p +
                            u"\nCSeq: 1 OPTIONS\nAccept: application/sdp\nContent-Length: 0\n\n"_s;
    peer.send(options, m_udpPort);
    const auto capabilities = peer.next(m_core, [](const QString &m) { return statusOf(m) >= 200; });
    QVERIFY(capabilities);
    QCOMPARE(statusOf(*capabilities), 200);
    QVERIFY(header(*capabilities, u"Allow"_s).contains(u"UPDATE"_s));
    QVERIFY(header(*capabilities, u"Accept"_s).contains(u"application/sdp"_s));
    QVERIFY(capabilities->contains(u"\r\nSupported:"_s));

    QString required = peerInvite(p, m_engine, u"z9hG4bK-r1"_s);
    required.replace(u"Call-ID: wire-call-1@"_s, u"Require: 100rel, Fancy-Thing\nCall-ID: require-1@"_s);
    peer.send(required, m_udpPort);
    const auto refused = peer.next(m_core, [](const QString &m) { return statusOf(m) >= 200; });
    QVERIFY(refused);
    QCOMPARE(statusOf(*refused), 420);
    QCOMPARE(header(*refused, u"Unsupported"_s), u"100rel, fancy-thing"_s);
    QVERIFY(!m_journal->incoming);

    // A call, answered; then UPDATE without a body, then with a hold offer.
    const QString invite = peerInvite(p, m_engine);
    peer.send(invite, m_udpPort);
    QVERIFY(peer.next(m_core, response(180)));
    QVERIFY(m_journal->incoming);
    QCOMPARE(m_journal->incoming->accept(), 0);
    const auto ok = peer.next(m_core, response(200, u"INVITE"_s));
    QVERIFY(ok);
    QVERIFY(header(*ok, u"Allow"_s).contains(u"UPDATE"_s));
    const QString ourTag = tagOf(header(*ok, u"To"_s));
    peer.send(u"ACK sip:alice@"_s + m_engine + u" SIP/2.0\nVia: SIP/2.0/UDP "_s + p +
                  u";branch=z9hG4bK-k1\nMax-Forwards: 70\nFrom: \"Bob\" <sip:bob@"_s + p + u">;tag=bob-1\nTo: <sip:alice@"_s +
                  m_engine + u">;tag="_s + ourTag + u"\nCall-ID: wire-call-1@"_s + p +
                  u"\nCSeq: 1 ACK\nContent-Length: 0\n\n"_s,
              m_udpPort);
    const auto update = [&](int cseq, const QString &body) {
        return u"UPDATE sip:alice@"_s + m_engine + u" SIP/2.0\nVia: SIP/2.0/UDP "_s + p + u";branch=z9hG4bK-u"_s +
               QString::number(cseq) + u"\nMax-Forwards: 70\nFrom: \"Bob\" <sip:bob@"_s + p +
               u">;tag=bob-1\nTo: <sip:alice@"_s + m_engine + u">;tag="_s + ourTag + u"\nCall-ID: wire-call-1@"_s +
               p + u"\nCSeq: "_s + QString::number(cseq) + u" UPDATE\nContact: <sip:bob@"_s + p + u">\n"_s +
               (body.isEmpty() ? QString() : u"Content-Type: application/sdp\n"_s) + u"Content-Length: "_s +
               QString::number(body.size()) + u"\n\n"_s + body;
    };
    peer.send(update(2, {}), m_udpPort);
    const auto refreshed = peer.next(m_core, [](const QString &m) { return statusOf(m) >= 200; });
    QVERIFY(refreshed);
    QCOMPARE(statusOf(*refreshed), 200);
    QString hold = kOffer;
    hold.replace(u"a=sendrecv"_s, u"a=sendonly"_s);
    peer.send(update(3, hold), m_udpPort);
    const auto held = peer.next(m_core, [](const QString &m) { return statusOf(m) >= 200; });
    QVERIFY(held);
    QCOMPARE(statusOf(*held), 200);
    QVERIFY(held->contains(u"a=recvonly"_s));
    QCOMPARE(m_journal->incoming->getState(), Call::State::PausedByRemote);
}

// A 302 is followed: the Contacts by q, the same Call-ID, a higher CSeq; a refusal of the
// first target tries the next (RFC 3261 section 8.1.3.4).
void TestLibreWire::redirectionFollowedInQOrder() {
    WirePeer peer;
    QVERIFY(peer.openUdp());
    const QString p = peer.address();
    QString invite;
    auto call = callPeer(peer, invite);
    QVERIFY(call);
    const int firstCSeq = header(invite, u"CSeq"_s).section(u' ', 0, 0).toInt();
    peer.send(answerTo(invite, u"302 Moved Temporarily"_s, u"r1"_s,
                       u"Contact: <sip:carol@"_s + p + u">;q=0.3, <sip:dave@"_s + p + u">;q=0.8\n"
                       "Contact: <sip:bob@"_s + p + u">;q=1\n"_s),
              m_udpPort);
    QVERIFY(peer.next(m_core, request(u"ACK"_s)));
    const auto toDave = peer.next(m_core, request(u"INVITE"_s));
    QVERIFY(toDave);
    QVERIFY2(startLine(*toDave).startsWith(u"INVITE sip:dave@"_s + p), qPrintable(*toDave));
    QCOMPARE(header(*toDave, u"Call-ID"_s), header(invite, u"Call-ID"_s));
    QVERIFY(header(*toDave, u"CSeq"_s).section(u' ', 0, 0).toInt() > firstCSeq);
    QVERIFY(tagOf(header(*toDave, u"To"_s)).isEmpty());
    peer.send(answerTo(*toDave, u"486 Busy Here"_s, u"d1"_s), m_udpPort);
    const auto toCarol = peer.next(m_core, request(u"INVITE"_s));
    QVERIFY(toCarol);
    QVERIFY(startLine(*toCarol).startsWith(u"INVITE sip:carol@"_s + p));
    peer.send(answerTo(*toCarol, u"200 OK"_s, u"c1"_s, u"Contact: <sip:carol@"_s + p + u">\n"_s, kOffer), m_udpPort);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 10000);
}

// An INVITE over TCP whose Contact names no transport: our answers' Contact names TCP and our
// TCP address, as the Via of the request did.
void TestLibreWire::contactNamesTheTransportUsed() {
    WirePeer peer;
    QVERIFY(peer.openTcp(m_tcpPort));
    const QString engineTcp = u"127.0.0.1:"_s + QString::number(m_tcpPort);
    peer.send(peerInvite(peer.address(), engineTcp, u"z9hG4bK-t1"_s, u"TCP"_s), m_tcpPort);
    const auto ringing = peer.next(m_core, response(180));
    QVERIFY(ringing);
    const QString contact = header(*ringing, u"Contact"_s, u"m"_s);
    QVERIFY2(contact.contains(engineTcp) && contact.contains(u";transport=tcp"_s), qPrintable(contact));
}

void TestLibreWire::tortureMessages_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    for (const auto &message : ::tortureMessages())
        QTest::newRow(message.tag) << message.text << message.expected;
}

// Every message goes to the engine as written; the engine and its core answer valid ones,
// refuse or drop invalid ones, and keep working afterwards.
void TestLibreWire::tortureMessages() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    WirePeer peer;
    QVERIFY(peer.openUdp());
    text.replace(u"{engine}"_s, m_engine).replace(u"{peer}"_s, peer.address());
    peer.send(text, m_udpPort);
    const auto final = peer.next(m_core, [](const QString &m) { return statusOf(m) >= 200; }, expected > 0 ? 5000 : 1500);
    if (expected > 0) {
        QVERIFY2(final, "no answer");
        QVERIFY2(statusOf(*final) == expected, qPrintable(startLine(*final)));
    } else if (expected == 0) {
        QVERIFY2(!final, final ? qPrintable(*final) : "");
    } else if (expected == -1) {
        QVERIFY2(!final || statusOf(*final) == 400, final ? qPrintable(*final) : "");
    }
    // Still alive: a plain OPTIONS is answered.
    const QString options = u"OPTIONS sip:alice@"_s + m_engine + u" SIP/2.0\nVia: SIP/2.0/UDP "_s + peer.address() +
                            u";branch=z9hG4bK-alive\nMax-Forwards: 70\nFrom: <sip:bob@"_s + peer.address() +
                            u">;tag=alive\nTo: <sip:alice@"_s + m_engine +
                            u">\nCall-ID: alive-1\nCSeq: 1 OPTIONS\nContent-Length: 0\n\n"_s;
    peer.send(options, m_udpPort);
    QVERIFY(peer.next(m_core, [](const QString &m) {
        return statusOf(m) == 200 && header(m, u"Call-ID"_s, u"i"_s) == u"alive-1"_s;
    }));
}

void TestLibreWire::badLengthAnswerDropped_data() {
    // An answer of the peer to our INVITE whose Content-Length is no count or runs past the
    // datagram (RFC 3261 section 18.3). It is dropped unread: a 2xx connects only when it comes
    // again well-formed, a provisional one rings nobody, a refusal never reaches the call (the
    // INVITE ends unanswered instead).
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("declared");
    QTest::newRow("2xx-no-count") << u"200 OK"_s << u"1e2"_s;
    QTest::newRow("2xx-past-datagram") << u"200 OK"_s << u"4000"_s;
    QTest::newRow("180-past-datagram") << u"180 Ringing"_s << u"9000"_s;
    QTest::newRow("486-no-count") << u"486 Busy Here"_s << u"-1"_s;
}

void TestLibreWire::badLengthAnswerDropped() {
    QFETCH(QString, status);
    QFETCH(QString, declared);
    WirePeer peer;
    QVERIFY(peer.openUdp());
    QString invite;
    auto call = callPeer(peer, invite);
    QVERIFY(call);
    const int code = status.left(3).toInt();
    const QString contact = u"Contact: <sip:bob@"_s + peer.address() + u">\n"_s;
    const QString body = code == 200 ? kOffer : QString();
    const QString good = answerTo(invite, status, u"bob-len"_s, contact, body);
    QString bad = good;
    const auto length = QRegularExpression(u"Content-Length: \\d+"_s);
    QVERIFY(bad.contains(length));
    bad.replace(length, u"Content-Length: "_s + declared);
    peer.send(bad, m_udpPort);

    const auto ack = peer.next(m_core, request(u"ACK"_s), 1500);
    for (int i = 0; i < 10; ++i)
        m_core->iterate();
    if (code == 486) {
        // libre's transaction acknowledges what it took; the call never hears of a busy peer.
        QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Error)), 10000);
        QVERIFY(call->getErrorInfo());
        QVERIFY2(call->getErrorInfo()->getProtocolCode() != 486, call->getErrorInfo()->getPhrase().c_str());
        QVERIFY(call->getReason() != Reason::Busy);
        return;
    }
    QVERIFY2(!ack, ack ? qPrintable(*ack) : "");
    QVERIFY(!m_journal->seen(Call::State::OutgoingRinging));
    QVERIFY(call->getState() != Call::State::StreamsRunning && !call->isEnded());
    // The same answer well-formed: taken.
    peer.send(good, m_udpPort);
    if (code == 180) {
        QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::OutgoingRinging), 10000);
        return;
    }
    QVERIFY(peer.next(m_core, request(u"ACK"_s)));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 10000);
}

// RFC 4475 3.1.1.4 in spirit: long header values are read whole (about 6 kB: libre 1.1.0
// reads UDP datagrams into a buffer of its own size and drops larger ones undecoded); a TCP
// message announcing a body of two gigabytes neither grows a buffer without bound nor stops
// the engine.
void TestLibreWire::longAndOversizedMessages() {
    WirePeer peer;
    QVERIFY(peer.openUdp());
    const QString p = peer.address();
    const QString longTag = QString(1000, u'k');
    const QString longValue = QString(2000, u'x');
    QString options = u"OPTIONS sip:alice@"_s + m_engine + u" SIP/2.0\nVia: SIP/2.0/UDP "_s + p +
                      u";branch=z9hG4bK-long\nMax-Forwards: 70\nFrom: <sip:bob@"_s + p + u">;tag="_s + longTag +
                      u"\nTo: <sip:alice@"_s + m_engine + u">\nCall-ID: long-1\nCSeq: 1 OPTIONS\n"_s;
    for (int i = 0; i < 2; ++i)
        options += u"X-Long-"_s + QString::number(i) + u": "_s + longValue + u'\n';
    options += u"Content-Length: 0\n\n"_s;
    peer.send(options, m_udpPort);
    const auto answer = peer.next(m_core, [](const QString &m) { return statusOf(m) >= 200; });
    QVERIFY(answer);
    QCOMPARE(statusOf(*answer), 200);
    QCOMPARE(tagOf(header(*answer, u"From"_s)), longTag);

    WirePeer stream;
    QVERIFY(stream.openTcp(m_tcpPort));
    const QString engineTcp = u"127.0.0.1:"_s + QString::number(m_tcpPort);
    stream.send(u"MESSAGE sip:alice@"_s + engineTcp + u" SIP/2.0\nVia: SIP/2.0/TCP "_s + stream.address() +
                    u";branch=z9hG4bK-huge\nMax-Forwards: 70\nFrom: <sip:bob@"_s + stream.address() +
                    u">;tag=huge\nTo: <sip:alice@"_s + engineTcp +
                    u">\nCall-ID: huge-1\nCSeq: 1 MESSAGE\nContent-Type: text/plain\nContent-Length: 2000000000\n\n"_s +
                    QString(60000, u'z'),
                m_tcpPort);
    stream.next(m_core, [](const QString &m) { return statusOf(m) >= 200; }, 1500);
    // Another connection is still served.
    WirePeer again;
    QVERIFY(again.openTcp(m_tcpPort));
    again.send(u"OPTIONS sip:alice@"_s + engineTcp + u" SIP/2.0\nVia: SIP/2.0/TCP "_s + again.address() +
                   u";branch=z9hG4bK-after\nMax-Forwards: 70\nFrom: <sip:bob@"_s + again.address() +
                   u">;tag=after\nTo: <sip:alice@"_s + engineTcp +
                   u">\nCall-ID: after-1\nCSeq: 1 OPTIONS\nContent-Length: 0\n\n"_s,
               m_tcpPort);
    const auto alive = again.next(m_core, [](const QString &m) { return statusOf(m) >= 200; });
    QVERIFY(alive);
    QCOMPARE(statusOf(*alive), 200);
}

QTEST_GUILESS_MAIN(TestLibreWire)
#include "tst_LibreWire.moc"
