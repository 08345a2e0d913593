// The test-side SRTP against RFC 3711's own vectors (Appendix B) and RFC 2202's HMAC-SHA1 vector,
// so that the media tests' reading of the engine's SRTP rests on the RFCs, not on the engine.
#include "tests/support/SrtpReference.h"

#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

class TestSrtpReference : public QObject {
    Q_OBJECT

private slots:
    void counterModeKeystream_data();
    void counterModeKeystream();
    void keyDerivation_data();
    void keyDerivation();
    void hmacSha1();
    void roundTripAcrossRollover();
    void tamperedPacketsRefused_data();
    void tamperedPacketsRefused();
};

namespace {
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

QByteArray rtp(uint16_t seq, uint32_t ssrc, const QByteArray &payload) {
    QByteArray out(12, '\0');
    out[0] = char(0x80);
    out[1] = 0;
    qToBigEndian<quint16>(seq, out.data() + 2);
    qToBigEndian<quint32>(quint32(seq) * 160u, out.data() + 4);
    qToBigEndian<quint32>(ssrc, out.data() + 8);
    return out + payload;
}

const QByteArray kMaster = hex("E1F97A0D3E018BE0D64FA32C06DE4139") + hex("0EC675AD498AFEEBB6960B3AABE6");
} // namespace

void TestSrtpReference::counterModeKeystream_data() {
    QTest::addColumn<uint64_t>("block");
    QTest::addColumn<QByteArray>("keystream");
    // RFC 3711 B.2: session key 2B7E..., session salt F0F1...FD, SSRC 0, index 0.
    QTest::newRow("block 0") << uint64_t(0) << hex("E03EAD0935C95E80E166B16DD92B4EB4");
    QTest::newRow("block 1") << uint64_t(1) << hex("D23513162B02D0F72A43A2FE4A5F97AB");
    QTest::newRow("block 2") << uint64_t(2) << hex("41E95B3BB0A2E8DD477901E4FCA894C0");
    QTest::newRow("block FEFF") << uint64_t(0xFEFF) << hex("EC8CDF7398607CB0F2D21675EA9EA1E4");
    QTest::newRow("block FF00") << uint64_t(0xFF00) << hex("362B7C3C6773516318A077D7FC5073AE");
}

// A counter built the wrong way round, or a keystream not starting at the IV, fails here.
void TestSrtpReference::counterModeKeystream() {
    QFETCH(uint64_t, block);
    QFETCH(QByteArray, keystream);
    const QByteArray iv = SrtpReference::counterIv(hex("F0F1F2F3F4F5F6F7F8F9FAFBFCFD"), 0, 0);
    QCOMPARE(iv, hex("F0F1F2F3F4F5F6F7F8F9FAFBFCFD0000"));
    const QByteArray stream = SrtpReference::aesCounterMode(hex("2B7E151628AED2A6ABF7158809CF4F3C"), iv,
                                                            QByteArray(int(block + 1) * 16, '\0'));
    QCOMPARE(stream.mid(int(block) * 16).toHex().toUpper(), keystream.toHex().toUpper());
}

void TestSrtpReference::keyDerivation_data() {
    QTest::addColumn<int>("label");
    QTest::addColumn<QByteArray>("expected");
    // RFC 3711 B.3 (the authentication key's first 160 bits: what HMAC-SHA1 uses).
    QTest::newRow("cipher key") << int(SrtpReference::RtpCipher) << hex("C61E7A93744F39EE10734AFE3FF7A087");
    QTest::newRow("cipher salt") << int(SrtpReference::RtpSalt) << hex("30CBBC08863D8C85D49DB34A9AE1");
    QTest::newRow("auth key") << int(SrtpReference::RtpAuth) << hex("CEBE321F6FF7716B6FD4AB49AF256A156D38BAA4");
}

void TestSrtpReference::keyDerivation() {
    QFETCH(int, label);
    QFETCH(QByteArray, expected);
    QCOMPARE(SrtpReference::deriveKey(kMaster.left(16), kMaster.mid(16), uint8_t(label), int(expected.size()))
                 .toHex()
                 .toUpper(),
             expected.toHex().toUpper());
}

void TestSrtpReference::hmacSha1() {
    // RFC 2202 test case 2.
    QCOMPARE(SrtpReference::hmacSha1("Jefe", "what do ya want for nothing?").toHex(),
             QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"));
}

// Packets on both sides of a sequence number wrap decrypt to what was sent: the rollover
// counter enters the tag and the counter on each side.
void TestSrtpReference::roundTripAcrossRollover() {
    SrtpReference sender(kMaster), receiver(kMaster);
    QVERIFY(sender.isValid());
    for (const uint16_t seq : {uint16_t(65533), uint16_t(65534), uint16_t(65535), uint16_t(0), uint16_t(1)}) {
        const QByteArray clear = rtp(seq, 0xCAFEF00D, QByteArray(160, char(seq & 0x7F)));
        const QByteArray wire = sender.protectRtp(clear);
        QCOMPARE(wire.size(), clear.size() + 10);
        QVERIFY(wire.mid(12, 160) != clear.mid(12, 160));
        const auto back = receiver.unprotectRtp(wire);
        QVERIFY2(back.has_value(), qPrintable(QString::number(seq)));
        QCOMPARE(*back, clear);
    }
}

void TestSrtpReference::tamperedPacketsRefused_data() {
    QTest::addColumn<int>("byte");
    QTest::newRow("header") << 3;
    QTest::newRow("payload") << 40;
    QTest::newRow("tag") << 12 + 160 + 5;
}

void TestSrtpReference::tamperedPacketsRefused() {
    QFETCH(int, byte);
    SrtpReference sender(kMaster), receiver(kMaster);
    QByteArray wire = sender.protectRtp(rtp(7, 1, QByteArray(160, 'x')));
    wire[byte] = char(uchar(wire[byte]) ^ 0x01);
    QVERIFY(!receiver.unprotectRtp(wire).has_value());
    QVERIFY(!SrtpReference(hex("00")).isValid());
}

QTEST_GUILESS_MAIN(TestSrtpReference)
#include "tst_SrtpReference.moc"
