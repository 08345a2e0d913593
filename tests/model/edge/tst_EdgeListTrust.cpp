/*
 * Checks Ed25519 verification first by itself and then as part of EdgeListTrust::verify, which
 * also judges the key, the signature's encoding, the list's content and its version. The primitive
 * takes its key as an argument, while verify() uses the active key of EdgeListSigningKey, which is
 * shared by the whole process. For that reason init() sets the test signer's key again before each
 * data row, and the last cleanup removes it. Refusal rows compare exact error texts, so they also
 * fix which check speaks first.
 */
#include "model/edge/EdgeListSigningKey.h"
#include "model/edge/EdgeListTrust.h"
#include "sim/SimSigner.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kPin = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());

// An empty edges text selects the default single edge; a list without edges has to be asked for
// with "[]".
QByteArray listDocument(int version, const QString &edges = {}) {
    const QString body = edges.isEmpty()
                             ? u"[{\"code\":\"eu1\",\"name\":\"Madrid A\",\"host\":\"edge.example.com\",\"port\":5061,"
                               "\"spki_sha256\":[\"%1\"]}]"_s.arg(kPin)
                             : edges;
    // The body is inserted last, so a percent sign inside it can't be mistaken for a placeholder.
    return u"{\"version\":%1,\"edges\":%2}"_s.arg(version).arg(body).toUtf8();
}
} // namespace

// Signature checks of the edge list: RFC 8032 vectors for the primitive, then every refusal of
// a signed document in the order the checks run.
class TestEdgeListTrust : public QObject {
    Q_OBJECT

    sim::SimSigner m_signer;

private slots:
    void init() { EdgeListSigningKey::setForTests(m_signer.publicKey()); }
    void cleanupTestCase() { EdgeListSigningKey::setForTests(QByteArray()); }

    // RFC 8032 section 7.1, tests 1 to 3, and the same with one bit changed.
    void rfc8032_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("signature");
        // The message is empty here, and a signature over zero bytes must still verify.
        QTest::newRow("test 1") << QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")
                                << QByteArray()
                                << QByteArray::fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                                                       "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
        QTest::newRow("test 2") << QByteArray::fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c")
                                << QByteArray::fromHex("72")
                                << QByteArray::fromHex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                                                       "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
        QTest::newRow("test 3") << QByteArray::fromHex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025")
                                << QByteArray::fromHex("af82")
                                << QByteArray::fromHex("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
                                                       "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a");
    }
    void rfc8032() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, signature);
        QVERIFY(EdgeListTrust::ed25519Verify(message, signature, key));
        // Appending works for the empty message of test 1 too, which has no byte to change.
        QByteArray tamperedMessage = message + 'x';
        QVERIFY(!EdgeListTrust::ed25519Verify(tamperedMessage, signature, key));
        QByteArray tamperedSignature = signature;
        // Flips a single bit and keeps the length, so the refusal can't come from a size check.
        tamperedSignature[10] = char(tamperedSignature[10] ^ 0x01);
        QVERIFY(!EdgeListTrust::ed25519Verify(message, tamperedSignature, key));
        // One byte short of the 64 of a signature, then of the 32 of a key. Both must give a plain
        // false.
        QVERIFY(!EdgeListTrust::ed25519Verify(message, signature.left(63), key));
        QVERIFY(!EdgeListTrust::ed25519Verify(message, signature, key.left(31)));
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("signature"); // empty: the right signature of the document
        QTest::addColumn<QByteArray>("key");       // null: the test signer's key
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("error");
        const QByteArray doc = listDocument(3);
        // 64 bytes become 88 Base64 characters, the last two of them "=" padding. The encoding
        // rows below are variations of this text.
        const QByteArray good = m_signer.sign(doc).toBase64();
        // The signature belongs to another document, yet the error names the empty document, so
        // that check comes before the signature's.
        QTest::newRow("empty") << QByteArray() << good << QByteArray() << 0 << u"empty document"_s;
        QTest::newRow("placeholder key") << doc << good << QByteArray(32, '\0') << 0
                                         << u"signing key is the placeholder: remote lists disabled"_s;
        // A key of the wrong length is reported with the same text as the placeholder, although
        // its bytes are not zero.
        QTest::newRow("short key") << doc << good << QByteArray(31, '\x01') << 0
                                   << u"signing key is the placeholder: remote lists disabled"_s;
        // Decoding is strict: a single line break after otherwise correct Base64 is refused.
        QTest::newRow("trailing line break") << doc << good + '\n' << QByteArray() << 0
                                             << u"malformed signature encoding"_s;
        QTest::newRow("unpadded") << doc << QByteArray(good).replace('=', "") << QByteArray() << 0
                                  << u"malformed signature encoding"_s;
        // 63 bytes encode to 84 characters without padding. That is valid Base64, so only the
        // decoded length gives it away.
        QTest::newRow("63 bytes") << doc << m_signer.sign(doc).left(63).toBase64() << QByteArray() << 0
                                  << u"malformed signature encoding"_s;
        QByteArray tampered = doc;
        // The result is still a well-formed list of the same length with a different port, so
        // nothing but the signature can reveal the change.
        tampered.replace("5061", "5062");
        QTest::newRow("tampered") << tampered << good << QByteArray() << 0
                                  << u"signature verification failed (tampered or wrong key)"_s;
        // Document and signature match each other; only the active key belongs to another signer.
        QTest::newRow("wrong key") << doc << good << sim::SimSigner().publicKey() << 0
                                   << u"signature verification failed (tampered or wrong key)"_s;
        const QByteArray empty = listDocument(3, u"[]"_s);
        // The blank signature column has the test sign this document correctly, so it passes the
        // signature check and fails on its content.
        QTest::newRow("signed, not a list") << empty << QByteArray() << QByteArray() << 0
                                            << u"signed document is not a valid edge list: empty edges array"_s;
        QTest::newRow("older") << doc << good << QByteArray() << 4 << u"version 3 is older than the current 4"_s;
    }
    void refusals() {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, signature);
        QFETCH(QByteArray, key);
        QFETCH(int, current);
        QFETCH(QString, error);
        // Tests for null, not empty: a null key keeps the one set by init().
        if (!key.isNull())
            EdgeListSigningKey::setForTests(key);
        if (signature.isEmpty())
            signature = m_signer.sign(document).toBase64();
        const EdgeListTrust::Verified result = EdgeListTrust::verify(document, signature, current);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, error);
        // A refused result hands back no document bytes, so a caller can't pick up unverified
        // content from it.
        QVERIFY(result.document.isEmpty());
    }

    void accepted_data() {
        QTest::addColumn<int>("current");
        // The document is always version 3, so current values of 0, 2 and 3 cover no list, an
        // older one and an equal one. Equal passes, as only a lower version is refused.
        QTest::newRow("first list") << 0;
        QTest::newRow("newer") << 2;
        QTest::newRow("same version") << 3;
    }
    void accepted() {
        QFETCH(int, current);
        const QByteArray doc = listDocument(3);
        const EdgeListTrust::Verified result = EdgeListTrust::verify(doc, m_signer.sign(doc).toBase64(), current);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.error.isEmpty());
        QCOMPARE(result.version, 3);
        QCOMPARE(result.list.version, 3);
        // Returned byte for byte, so the signature still fits it if it is stored and verified
        // again.
        QCOMPARE(result.document, doc);
        QCOMPARE(result.list.edges.size(), 1);
        QCOMPARE(result.list.edges.first().host, u"edge.example.com"_s);
    }

    void signingKey() {
        // Clears the override that init() has just set, so that activeKey() falls back to the key
        // of the build.
        EdgeListSigningKey::setForTests(QByteArray());
        // The build carries no deployment key here: the placeholder, 32 zero bytes.
        QCOMPARE(EdgeListSigningKey::activeKey(), QByteArray(32, '\0'));
        QVERIFY(EdgeListSigningKey::isPlaceholder());
        EdgeListSigningKey::setForTests(m_signer.publicKey());
        QCOMPARE(EdgeListSigningKey::activeKey(), m_signer.publicKey());
        QVERIFY(!EdgeListSigningKey::isPlaceholder());
    }
};

QTEST_GUILESS_MAIN(TestEdgeListTrust)
#include "tst_EdgeListTrust.moc"
