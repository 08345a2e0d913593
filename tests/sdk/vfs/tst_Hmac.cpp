// HMAC-SHA-256 against the RFC 4231 test vectors.
#include "sdk/vfs/Hmac.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestHmac : public QObject {
    Q_OBJECT
private slots:
    void rfc4231_data();
    void rfc4231();
};

// The column names must match the QFETCH names in rfc4231(), which runs once for each row added
// here.
void TestHmac::rfc4231_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("mac");
    QTest::newRow("case 1") << QByteArray(20, '\x0b') << "Hi There"_ba
                            << "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"_ba;
    QTest::newRow("case 2: short key") << "Jefe"_ba << "what do ya want for nothing?"_ba
                                       << "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"_ba;
    // The 20-byte key and 50-byte message come to 70 bytes, more than the 64-byte block of
    // SHA-256.
    QTest::newRow("case 3: combined length over a block") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                                                          << "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"_ba;
    // HMAC replaces a key longer than the block by its hash, so these 131 bytes take a path that
    // the shorter keys above do not reach.
    QTest::newRow("case 6: key longer than a block")
        << QByteArray(131, '\xaa') << "Test Using Larger Than Block-Size Key - Hash Key First"_ba
        << "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"_ba;
}

void TestHmac::rfc4231() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, mac);
    const auto tag = vexkit::HMAC::sha256(reinterpret_cast<const uint8_t *>(key.constData()), size_t(key.size()),
                                          reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    // toHex() gives lower-case digits without separators, so the expected values have to be
    // written that way: 32 tag bytes become 64 digits.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(tag.data()), qsizetype(tag.size())).toHex(), mac);
}

QTEST_GUILESS_MAIN(TestHmac)
#include "tst_Hmac.moc"
