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
    // RFC 4475 (SIP torture test messages), written out here; "{engine}" is our address and
    // "{peer}" the test's. expected: the final answer, 0 when the message is dropped, -1 when
    // either a 400 or silence is right, -2 when any answer or silence is (only that the engine
    // lives on counts).
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // 3.1.1.1: a short tortuous INVITE (valid).
    QTest::newRow("wsinv") << uR"(INVITE sip:vivekg@{engine};unknownparam SIP/2.0
TO :
 sip:vivekg@{engine} ;   tag    = 1918181833n
from   : "J Rosenberg \\\""       <sip:jdrosen@{peer}>
  ;
  tag = 98asjd8
MaX-fOrWaRdS: 0068
Call-ID: wsinv.ndaksdj@192.0.2.1
Content-Length   : 150
cseq: 0009
  INVITE
Via  : SIP  /   2.0
 /UDP
    {peer};branch=390skdjuw
s :
NewFangledHeader:   newfangled value
 continued newfangled value
UnknownHeaderWithUnusualValue: ;;,,;;,;
Content-Type: application/sdp
Route:
 <sip:services.example.com;lr;unknownwith=value;unknown-no-value>
v:  SIP  / 2.0  / TCP     spindle.example.com   ;
  branch  =   z9hG4bK9ikj8  ,
 SIP  /    2.0   / UDP  192.168.255.111   ; branch=
 z9hG4bK30239
m:"Quoted string \"\"" <sip:jdrosen@{peer}> ; newparam =
      newvalue ;
  secondparam ; q = 0.33

v=0
o=mhandley 29739 7272939 IN IP4 192.0.2.3
s=-
c=IN IP4 192.0.2.4
t=0 0
m=audio 49217 RTP/AVP 0 12
m=video 3227 RTP/AVP 31
a=rtpmap:31 LPC
)"_s << 481;
    // 3.1.1.2: wide range of valid characters (an unknown method here: not implemented).
    QTest::newRow("intmeth") << uR"(!interesting-Method0123456789_*+`.%indeed'~ sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too.(doesn't-it)@{engine} SIP/2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bK-.!%66*_+`'~
To: "BEL:\ NUL:\  DEL:\" <sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*@example.com>
From: token1~` token2'+_ token3*%!.- <sip:mundane@example.com>;fromParam''~+*_!.-%="Ñ€Ð°Ð±Ð¾Ñ‚Ð°ÑŽÑ‰Ð¸Ð¹";tag=_token~1'+`*%!-.
Call-ID: intmeth.word%ZK-!.*_+'@word`~)(><:\/"][?}{
CSeq: 139122385 !interesting-Method0123456789_*+`.%indeed'~
Max-Forwards: 255
extensionHeader-!.%*+_`'~:ï»¿å¤§åœé›»
Content-Length: 0

)"_s << 501;
    // 3.1.1.3: escaped characters in the request URI (valid).
    QTest::newRow("esc01") << uR"(OPTIONS sip:%61lice@{engine};transport=UDP SIP/2.0
To: sip:%61lice@{engine}
From: <sip:I%20have%20spaces@{peer}>;tag=938
Max-Forwards: 87
i: esc01.239409asdfakjkn23onasd0-3234
CSeq: 234234 OPTIONS
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
C: application/sdp
Contact:
  <sip:cal%6Cer@{peer};%6C%72;n%61me=v%61lue%25%34%31>
Content-Length: 0

)"_s << 200;
    // 3.1.1.6: a message with no LWS between display name and < (valid).
    QTest::newRow("lwsdisp") << uR"(OPTIONS sip:user@{engine} SIP/2.0
To: sip:user@{engine}
From: caller<sip:caller@{peer}>;tag=323
Max-Forwards: 70
Call-ID: lwsdisp.1234abcd@funky.example.com
CSeq: 60 OPTIONS
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
l: 0

)"_s << 200;
    // 3.1.1.10: unknown transports in Via (valid; the answer goes to the first Via).
    QTest::newRow("transports") << uR"(OPTIONS sip:user@{engine} SIP/2.0
To: sip:user@{engine}
From: <sip:caller@{peer}>;tag=323
Max-Forwards: 70
Call-ID:  transports.kijh4akdnaqjkwendsasfdj
Accept: application/sdp
CSeq: 60 OPTIONS
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Via: SIP/2.0/SCTP t2.example.com;branch=z9hG4bKklasjdhf
Via: SIP/2.0/TLS t3.example.com;branch=z9hG4bK2980unddj
Via: SIP/2.0/UNKNOWN t4.example.com;branch=z9hG4bKasd0f3en
Via: SIP/2.0/TCP t5.example.com;branch=z9hG4bK0a9idfnee
l: 0

)"_s << 200;
    // 3.1.1.12: an unusual reason phrase in a response; no transaction takes it: dropped.
    QTest::newRow("unreason") << uR"(SIP/2.0 200 = 2**3 * 5**2 Ð½Ð¾ ÑÑ‚Ð¾ Ð¿Ñ€Ð¾ÑÑ‚Ð¾
Via: SIP/2.0/UDP {engine};branch=z9hG4bK-none
Call-ID: unreason.1234ksdfak3j2erwedfsASdf
CSeq: 35 INVITE
From: sip:user@example.com;tag=11141343
To: sip:user@example.edu;tag=2229
Content-Length: 0

)"_s << 0;
    // 3.1.2.1: an extraneous header field separator (invalid).
    QTest::newRow("badinv01") << uR"(INVITE sip:user@{engine} SIP/2.0
To: sip:j.user@example.com
From: sip:caller@example.net;tag=134161461246
Max-Forwards: 7
Call-ID: badinv01.0ha0isndaksdjasdf3234nas
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};;,;,,
Contact: "Joe" <sip:joe@example.org>;;;;
Content-Length: 0
Content-Type: application/sdp

)"_s << -1;
    // 3.1.2.2: a Content-Length larger than the message (invalid over UDP): refused as malformed
    // before its offer is read.
    QTest::newRow("clerr") << uR"(INVITE sip:user@{engine} SIP/2.0
Max-Forwards: 80
To: sip:j.user@example.com
From: sip:caller@example.net;tag=93942939o2
Contact: <sip:caller@hungry.example.net>
Call-ID: clerr.0ha0isndaksdjweiafasdk3
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bK-39234-23523
Content-Type: application/sdp
Content-Length: 9999

v=0
)"_s << 400;
    // 3.1.2.3: a negative Content-Length (invalid): refused as malformed.
    QTest::newRow("ncl") << uR"(INVITE sip:user@{engine} SIP/2.0
Max-Forwards: 254
To: sip:j.user@example.com
From: sip:caller@example.net;tag=32394234
Call-ID: ncl.0ha0isndaksdj2193423r542w35
CSeq: 0 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Contact: <sip:caller@example.com>
Content-Type: application/sdp
Content-Length: -999

v=0
)"_s << 400;
    // 3.1.2.4: huge numbers in Max-Forwards, CSeq and Content-Length (invalid).
    QTest::newRow("scalar02") << uR"(REGISTER sip:{engine} SIP/2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bKsdf8
Max-Forwards: 300
From: <sip:user@example.com>;tag=239232jh3
To: <sip:user@example.com>
Call-ID: scalar02.23o0pd9vanlq3wnrlnewofjas9ui32
CSeq: 36893488147419103232 REGISTER
Contact: <sip:user@host129.example.com>;expires=280297596632815
Content-Length: 0

)"_s << -1;
    // 3.1.2.6: unterminated quoted string in a display name (invalid).
    QTest::newRow("quotbal") << uR"(INVITE sip:user@{engine} SIP/2.0
To: "Mr. J. User <sip:j.user@example.com>
From: sip:caller@example.net;tag=93334
Max-Forwards: 10
Call-ID: quotbal.aksdj
Contact: <sip:caller@host59.example.net>
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Content-Type: application/sdp
Content-Length: 0

)"_s << -1;
    // 3.1.2.7: a request URI in angle brackets (invalid).
    QTest::newRow("ltgtruri") << uR"(INVITE <sip:user@{engine}> SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=39291
Max-Forwards: 23
Call-ID: ltgtruri.1@192.0.2.5
CSeq: 1 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Contact: <sip:caller@host5.example.net>
Content-Type: application/sdp
Content-Length: 0

)"_s << -1;
    // 3.1.2.8: white space inside the request URI (invalid).
    QTest::newRow("lwsruri") << uR"(INVITE sip:user@{engine}; lr SIP/2.0
To: sip:user@example.com;tag=3xfe-9921883-z9f
From: sip:caller@example.net;tag=231413434
Max-Forwards: 5
Call-ID: lwsruri.asdfasdoeoi2323-asdfwrn23-asd834rk423
CSeq: 2130706432 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw2395
Contact: <sip:caller@host1.example.net>
Content-Type: application/sdp
Content-Length: 0

)"_s << -1;
    // 3.1.2.13: an unknown protocol version (invalid).
    QTest::newRow("badvers") << uR"(OPTIONS sip:t.watson@{engine} SIP/7.0
Via:     SIP/7.0/UDP {peer};branch=z9hG4bKkdjuw
Max-Forwards:     70
To:     T. Watson <sip:t.watson@example.org>
From:   Caller <sip:caller@example.com>;tag=329392
Call-ID:       badvers.2398f@192.0.2.15
CSeq:     77 OPTIONS
l: 0

)"_s << -1;
    // 3.1.2.14: the CSeq method does not match the request's (invalid).
    QTest::newRow("mismatch01") << uR"(OPTIONS sip:user@{engine} SIP/2.0
To: sip:j.user@example.com
From: sip:caller@example.net;tag=34525
Max-Forwards: 6
Call-ID: mismatch01.dj0234sxdfl3
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
l: 0

)"_s << -1;
    // 3.1.2.17: a request without a Call-ID or CSeq (invalid: missing mandatory headers).
    QTest::newRow("insuf") << uR"(INVITE sip:user@{engine} SIP/2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
l: 0

)"_s << -1;
    // 3.1.1.5: %00 in the request URI's user part (valid; a user agent does not register).
    QTest::newRow("escnull") << uR"(REGISTER sip:{engine} SIP/2.0
To: sip:null-%00-null@example.com
From: sip:null-%00-null@example.com;tag=839923423
Max-Forwards: 70
Call-ID: escnull.39203ndfvkjdasfkq3w4otrq0adsfdfnavd
CSeq: 14398234 REGISTER
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Contact: <sip:%00@host5.example.com>
Contact: <sip:%00%00@host5.example.com>
L:0

)"_s << 501;
    // 3.1.1.8: a second request after the first in one datagram: only the first counts.
    QTest::newRow("dblreq") << uR"(REGISTER sip:{engine} SIP/2.0
To: sip:j.user@example.com
From: sip:j.user@example.com;tag=43251j3j324
Max-Forwards: 8
I: dblreq.0ha0isndaksdj99sdfafnl3lk233412
Contact: sip:j.user@host.example.com
CSeq: 8 REGISTER
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw23492
Content-Length: 0


INVITE sip:joe@{engine} SIP/2.0
t: sip:joe@example.com
From: sip:caller@example.net;tag=141334
Max-Forwards: 8
Call-ID: dblreq.0ha0isnda977644900765@192.0.2.15
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw380234
Content-Type: application/sdp
Content-Length: 0

)"_s << 501;
    // 3.1.1.9: a ';' in the user part of the request URI (valid).
    QTest::newRow("semiuri") << uR"(OPTIONS sip:user;par=u%40example.net@{engine} SIP/2.0
To: sip:j_user@example.com
From: sip:caller@example.org;tag=33242
Max-Forwards: 3
Call-ID: semiuri.0ha0isndaksdj
CSeq: 8 OPTIONS
Accept: application/sdp, application/pkcs7-mime,
        multipart/mixed, multipart/signed,
        message/sipfrag;version=2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
l: 0

)"_s << 200;
    // 3.1.1.13: a response without a reason phrase, for no transaction of ours: dropped.
    QTest::newRow("noreason") << u"SIP/2.0 100 \n"
                                 "Via: SIP/2.0/UDP {engine};branch=z9hG4bK-none2\n"
                                 "Call-ID: noreason.asndj203insdf99223ndf\n"
                                 "CSeq: 35 INVITE\n"
                                 "From: <sip:user@example.com>;tag=39ansfi3\n"
                                 "To: <sip:user@example.edu>;tag=902jndnke3\n"
                                 "Content-Length: 0\n"
                                 "\n"_s << 0;
    // 3.1.2.10: trailing white space after the version in the start line (invalid).
    QTest::newRow("trws") << u"OPTIONS sip:remote-target@{engine} SIP/2.0  \n"
                             "Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw\n"
                             "Max-Forwards: 70\n"
                             "To: <sip:remote-target@example.net>\n"
                             "From: <sip:local-resource@example.com>;tag=329429089\n"
                             "Call-ID: trws.oicu34958239neffasdhr2345r\n"
                             "Accept: application/sdp\n"
                             "CSeq: 238923 OPTIONS\n"
                             "Content-Length: 0\n"
                             "\n"_s << -1;
    // 3.1.2.16: a status code beyond three digits (invalid): dropped.
    QTest::newRow("bigcode") << u"SIP/2.0 4294967301 better not break the receiver\n"
                                "Via: SIP/2.0/UDP {engine};branch=z9hG4bK-none3\n"
                                "Call-ID: bigcode.asdof3uj203asdnf3429uasdhfas3ehjasdfas9i\n"
                                "CSeq: 353494 INVITE\n"
                                "From: <sip:user@example.com>;tag=39ansfi3\n"
                                "To: <sip:user@example.edu>;tag=902jndnke3\n"
                                "Content-Length: 0\n"
                                "\n"_s << 0;
    // 3.3.15-like: a To with a URI scheme we do not know (valid: OPTIONS is answered).
    QTest::newRow("unkscm") << uR"(OPTIONS nobodyKnowsThisScheme:totallyopaquecontent SIP/2.0
To: nobodyKnowsThisScheme:totallyopaquecontent
From: sip:user@example.com;tag=384
Max-Forwards: 3
Call-ID: unkscm.nasdfasser0q239nwsdfasdkl34
CSeq: 3923423 OPTIONS
Via: SIP/2.0/TCP {peer};branch=z9hG4bKkdjuw
Content-Length: 0

)"_s << -2;
    // A header line without a colon: not a message.
    QTest::newRow("nocolon") << uR"(OPTIONS sip:user@{engine} SIP/2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
This line has no colon
To: sip:user@{engine}
From: <sip:caller@{peer}>;tag=1
Call-ID: nocolon.1
CSeq: 1 OPTIONS
l: 0

)"_s << -1;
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
