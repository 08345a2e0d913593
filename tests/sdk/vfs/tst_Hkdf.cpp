// HKDF-SHA-256 against the RFC 5869 test vectors.
#include "sdk/vfs/Hkdf.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Both ends are included, so range(0x00, 0x0c) gives 13 bytes. The int counter lets the loop end
// at 0xff, which a char could not go past.
QByteArray range(int from, int to) {
    QByteArray bytes;
    for (int i = from; i <= to; ++i)
        bytes.append(char(i));
    return bytes;
}
// The pointer borrows the array's storage, so the array must outlive its use and stay unchanged
// meanwhile.
const uint8_t *bytes(const QByteArray &array) {
    return reinterpret_cast<const uint8_t *>(array.constData());
}
} // namespace

class TestHkdf : public QObject {
    Q_OBJECT
private slots:
    void rfc5869_data();
    void rfc5869();
    void refusesOverlongOutput();
};

void TestHkdf::rfc5869_data() {
    QTest::addColumn<QByteArray>("ikm");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QByteArray>("info");
    // Expected output as lowercase hex, the form toHex() yields; its length also sets how many
    // bytes the test asks for.
    QTest::addColumn<QByteArray>("okm");
    QTest::newRow("case 1: basic") << QByteArray(22, '\x0b') << range(0x00, 0x0c) << range(0xf0, 0xf9)
                                   << "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"_ba;
    // 82 bytes of output: two full 32-byte blocks and 18 bytes of a third.
    QTest::newRow("case 2: long inputs, three blocks")
        << range(0x00, 0x4f) << range(0x60, 0xaf) << range(0xb0, 0xff)
        << "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"_ba;
    QTest::newRow("case 3: empty salt and info")
        << QByteArray(22, '\x0b') << QByteArray() << QByteArray()
        << "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"_ba;
}

void TestHkdf::rfc5869() {
    QFETCH(QByteArray, ikm);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, okm);
    // Salt goes before the key material here, unlike the column order. Two hex digits make a byte,
    // so 84 digits request 42 bytes.
    const auto out = vexkit::HKDF::sha256(bytes(salt), size_t(salt.size()), bytes(ikm), size_t(ikm.size()), bytes(info),
                                          size_t(info.size()), size_t(okm.size() / 2));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size())).toHex(), okm);
}

// RFC 5869 caps the output at 255 blocks; a longer request must not wrap the block counter.
void TestHkdf::refusesOverlongOutput() {
    const QByteArray ikm(32, '\x01');
    // 8161 bytes, one past the cap, gives an empty result.
    QVERIFY(vexkit::HKDF::sha256(nullptr, 0, bytes(ikm), 32, nullptr, 0, 255 * 32 + 1).empty());
    // Exactly 8160 bytes must still be produced in full.
    QCOMPARE(vexkit::HKDF::sha256(nullptr, 0, bytes(ikm), 32, nullptr, 0, 255 * 32).size(), size_t(255 * 32));
}

QTEST_GUILESS_MAIN(TestHkdf)
#include "tst_Hkdf.moc"
