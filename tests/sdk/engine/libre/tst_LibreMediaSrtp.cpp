// The real engine's SRTP against real peers on loopback: SDES keys offered and answered, a far end
// that keys its own SRTP after RFC 3711, and calls refused where encryption is required; test thread.
#include "tst_LibreMedia.h"

#include "tests/support/SrtpReference.h"

#include <QRegularExpression>

void TestLibreMedia::srtpWithSdesKeys_data() {
    QTest::addColumn<QString>("answerKey");
    QTest::addColumn<bool>("decrypts");
    // sipp echoes our SRTP packets untouched. Answering with our own key makes them good
    // SRTP from the peer; another key makes every one fail its authentication tag.
    QTest::newRow("peer key decrypts") << u"[$key]"_s << true;
    QTest::newRow("wrong key is refused") << u"d0RmdmcmVCspeEc3QGZiNWpVLFJhQX1cfHAwJSoj"_s << false;
}

void TestLibreMedia::srtpWithSdesKeys() {
    QFETCH(QString, answerKey);
    QFETCH(bool, decrypts);
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"srtp-"_s + QString::number(int(decrypts)),
                       answeringScenario(u"m=audio [media_port] RTP/SAVP 0\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:"_s +
                                         answerKey),
                       rtpEchoArguments(freeSippMediaPorts())),
             qPrintable(sipp.error()));
    auto params = m_core->createCallParams(nullptr);
    params->setMediaEncryption(MediaEncryption::SRTP);
    auto call = runningCall(sipp, params);
    QVERIFY(call);
    // The offer carried an SDES line with a 30-byte key in base64.
    QVERIFY2(QRegularExpression(u"m=audio \\d+ RTP/SAVP .*\\r?\\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:[A-Za-z0-9+/]{40}"_s,
                                QRegularExpression::DotMatchesEverythingOption)
                 .match(sipp.messages())
                 .hasMatch(),
             qPrintable(sipp.messages()));
    QVERIFY(counters(call).secure);
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsSent >= 50, 30000);
    if (decrypts) {
        QTRY_VERIFY_WITH_TIMEOUT(counters(call).framesPlayed >= 25, 30000);
        QCOMPARE(counters(call).decryptFailures, uint64_t(0));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(counters(call).decryptFailures >= 25, 30000);
        QCOMPARE(counters(call).framesPlayed, uint64_t(0));
    }
    // No key reaches the log.
    {
        const QString offered = QRegularExpression(u"inline:([A-Za-z0-9+/]{40})"_s).match(sipp.messages()).captured(1);
        QVERIFY(!offered.isEmpty());
        std::lock_guard lock(m_journal->mutex);
        for (const auto &line : m_journal->log)
            QVERIFY(QString::fromStdString(line).indexOf(offered) < 0);
    }
    hangUp(call, sipp);
}

// The far end of the test keys its own SRTP (written from RFC 3711 over OpenSSL, checked
// against the RFC's vectors) with the key we offered: every RTP and RTCP packet of ours
// authenticates and decrypts, and an in-band digit is heard in the clear audio. The other
// way, packets it protects with the key it answered are played, and a forged one is dropped.
void TestLibreMedia::srtpReadByIndependentPeer() {
    QUdpSocket farRtp, farRtcp;
    QVERIFY(bindRtpPair(farRtp, farRtcp));
    // The answer's key: 30 bytes the test chose.
    QByteArray farMaster(30, '\0');
    for (int i = 0; i < farMaster.size(); ++i)
        farMaster[i] = char(0x30 + 7 * i);
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"srtp-independent"_s,
                       answeringScenario(u"m=audio %1 RTP/SAVP 0\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:%2"_s
                                             .arg(farRtp.localPort())
                                             .arg(QString::fromLatin1(farMaster.toBase64())))),
             qPrintable(sipp.error()));
    auto params = m_core->createCallParams(nullptr);
    params->setMediaEncryption(MediaEncryption::SRTP);
    auto call = runningCall(sipp, params);
    QVERIFY(call);
    const QString offered = QRegularExpression(u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:([A-Za-z0-9+/]{40})"_s)
                                .match(sipp.messages())
                                .captured(1);
    QVERIFY2(!offered.isEmpty(), qPrintable(sipp.messages()));
    SrtpReference ours(QByteArray::fromBase64(offered.toLatin1()));
    SrtpReference theirs(farMaster);
    QVERIFY(ours.isValid() && theirs.isValid());

    std::vector<int16_t> heard;
    int packets = 0, refused = 0, reports = 0;
    quint16 ourPort = 0;
    std::optional<quint16> lastSequence;
    bool inOrder = true;
    auto drain = [&] {
        m_core->iterate();
        for (const QByteArray &data : pendingDatagrams(farRtp, &ourPort)) {
            const auto clear = ours.unprotectRtp(data);
            if (!clear) {
                ++refused;
                continue;
            }
            const auto packet = RtpPacket::read(*clear);
            if (!packet || packet->payloadType != 0 || packet->payload.size() != 160) {
                ++refused;
                continue;
            }
            // Sent in the clear, the payload of silence would repeat one byte; encrypted it must not.
            if (data.mid(12, 160) == clear->mid(12, 160))
                ++refused;
            if (lastSequence && quint16(*lastSequence + 1) != packet->sequence)
                inOrder = false;
            lastSequence = packet->sequence;
            ++packets;
            appendUlaw(heard, packet->payload);
        }
        for (const QByteArray &data : pendingDatagrams(farRtcp)) {
            bool encrypted = false;
            const auto clear = ours.unprotectRtcp(data, &encrypted);
            // A sender report (PT 200), encrypted (E bit), of the SSRC our RTP carries.
            if (!clear || !encrypted || (uchar(clear->at(0)) >> 6) != 2 || uchar(clear->at(1)) != 200)
                ++refused;
            else
                ++reports;
        }
    };
    QTRY_VERIFY_WITH_TIMEOUT((drain(), packets >= 40), 30000);
    heard.clear();
    QCOMPARE(call->sendDtmfs("5"), 0);
    QTRY_VERIFY_WITH_TIMEOUT((drain(), heard.size() >= 4000 && reports >= 1), 30000);
    QCOMPARE(refused, 0);
    QVERIFY(inOrder);
    // Q.23: 770 Hz and 1336 Hz for the 5, in the audio only a right key and counter give back.
    double best770 = 0, best1336 = 0;
    for (size_t i = 0; i + 640 <= heard.size(); i += 80) {
        best770 = std::max(best770, SignalAnalysis::tonePower(heard.data() + i, 640, 770, 8000));
        best1336 = std::max(best1336, SignalAnalysis::tonePower(heard.data() + i, 640, 1336, 8000));
    }
    QVERIFY2(best770 > 1e6 && best1336 > 1e6, qPrintable(u"%1 %2"_s.arg(best770).arg(best1336)));

    // The other way: a 1 kHz tone protected with the answered key is played.
    QVERIFY(ourPort != 0);
    const auto before = counters(call);
    const auto tone = SignalAnalysis::sine(1000, 8000, 160 * 30, 8000);
    // Paced as a peer sends them, one every 20 ms.
    int n = 0;
    QTimer pace;
    pace.setInterval(20);
    connect(&pace, &QTimer::timeout, this, [&] {
        if (n >= 30) {
            pace.stop();
            return;
        }
        RtpPacket p;
        p.payloadType = 0;
        p.sequence = quint16(65530 + n); // across a sequence wrap: the rollover counter changes
        p.timestamp = quint32(1000 + 160 * n);
        p.ssrc = 0x5EC0DE01;
        p.marker = n == 0;
        for (int i = 0; i < 160; ++i)
            p.payload += char(linearToUlaw(tone[size_t(160 * n + i)]));
        farRtp.writeDatagram(theirs.protectRtp(p.write()), QHostAddress::LocalHost, ourPort);
        ++n;
    });
    pace.start();
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsReceived >= before.packetsReceived + 30, 30000);
    QCOMPARE(counters(call).decryptFailures, before.decryptFailures);
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).framesPlayed >= before.framesPlayed + 20, 30000);
    // One bit changed in the payload: the tag no longer matches, and the packet is dropped.
    RtpPacket forged;
    forged.sequence = 30;
    forged.timestamp = 1000 + 160 * 30;
    forged.ssrc = 0x5EC0DE01;
    forged.payload = QByteArray(160, char(0xFF));
    QByteArray wire = theirs.protectRtp(forged.write());
    wire[20] = char(uchar(wire[20]) ^ 0x01);
    farRtp.writeDatagram(wire, QHostAddress::LocalHost, ourPort);
    QTRY_COMPARE_WITH_TIMEOUT(counters(call).decryptFailures, before.decryptFailures + 1, 30000);

    hangUp(call, sipp);
}

// SRTP required: a peer that answers in the clear gets a BYE, the call ends in error with
// the reason, and not one RTP packet went to it.
void TestLibreMedia::srtpRequiredRefusedByClearPeer() {
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"srtp-refused"_s, pcmuAnswer(far.localPort())), qPrintable(sipp.error()));
    m_core->setMediaEncryptionMandatory(true);
    auto params = m_core->createCallParams(nullptr);
    params->setMediaEncryption(MediaEncryption::SRTP);
    auto call = dial(sipp, params);
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY(m_journal->seen(Call::State::Error));
    QVERIFY(!m_journal->seen(Call::State::StreamsRunning));
    QCOMPARE(call->getReason(), Reason::NotAcceptable);
    QVERIFY(call->getErrorInfo());
    QCOMPARE(call->getErrorInfo()->getPhrase(), std::string("Media encryption required"));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QCoreApplication::processEvents();
    QVERIFY(!far.hasPendingDatagrams());
}

void TestLibreMedia::incomingOfferWithoutRequiredSrtp_data() {
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("media");
    QTest::addColumn<int>("code");
    const QString clear = u"m=audio 40000 RTP/AVP 0"_s;
    const QString secure =
        u"m=audio 40000 RTP/SAVP 0\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:d0RmdmcmVCspeEc3QGZiNWpVLFJhQX1cfHAwJSoj"_s;
    QTest::newRow("required, offer in the clear: 488") << true << clear << 488;
    QTest::newRow("required, SRTP offer rings") << true << secure << 603;
    QTest::newRow("not required, offer in the clear rings") << false << clear << 603;
}

// With SRTP required, an incoming offer without it is refused with 488 before it rings: no
// call appears. Offers that may go on ring, and are declined here by the test.
void TestLibreMedia::incomingOfferWithoutRequiredSrtp() {
    QFETCH(bool, required);
    QFETCH(QString, media);
    QFETCH(int, code);
    m_core->setMediaEncryption(MediaEncryption::SRTP);
    m_core->setMediaEncryptionMandatory(required);
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/incoming-%1-%2"_s.arg(code).arg(int(required));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, offeringScenario(media, code), QString::fromStdString(m_core->engine().contactHost("udp"))),
             qPrintable(sipp.error()));
    if (code == 488) {
        QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), sipp.messages().contains(u"SIP/2.0 488 Not Acceptable Here"_s)),
                                 30000);
        QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
        m_core->iterate();
        QVERIFY(m_journal->calls.empty());
        QCOMPARE(m_core->getCallsNb(), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::IncomingReceived), 30000);
    QCOMPARE(m_core->getCallsNb(), 1);
    QCOMPARE(m_core->getCalls().front()->decline(Reason::Declined), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
}
