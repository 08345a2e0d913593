// The signed envelope: every refusal in the order the checks run (an unsigned or tampered
// manifest is never read), the expiry grace and the rollback guard, and the signing key's
// placeholder. Manifests are signed with the simulator's own Ed25519 key.
#include "core/update/UpdateSigningKey.h"
#include "core/update/UpdateTrust.h"
#include "sim/SimSigner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Builds signed manifest envelopes and checks what UpdateTrust::verify accepts or refuses.
// manifest() makes the document, envelope() wraps two JSON values, and signedEnvelope() joins them
// with a signature from m_signer. init() installs the matching public key before each row, which
// also undoes the keys that placeholderKey() sets. The current time and the accepted sequence are
// passed in, so no result depends on the clock. Exact error texts are compared, since they show
// which check stopped the envelope.
const QDateTime Published(QDate(2025, 1, 31), QTime(8, 0), Qt::UTC);
// Has to agree with the expires text in manifest(); the rows around the grace period count from
// this value.
const QDateTime Expires(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC);

// The defaults give a manifest that passes for channel beta, so a row can change one argument and
// be refused for that reason alone. QJsonObject sorts its keys, so equal arguments give equal
// bytes.
QByteArray manifest(const QString &channel = u"beta"_s, int sequence = 12, int schema = 1) {
    const QJsonObject entry{{u"version"_s, u"6.4.0"_s},
                            {u"url"_s, u"https://updates.example/pkg"_s},
                            {u"sha256"_s, QString(64, u'a')},
                            {u"size"_s, 10}};
    return QJsonDocument(QJsonObject{{u"schema"_s, schema},
                                     {u"channel"_s, channel},
                                     {u"version"_s, u"6.4.0"_s},
                                     {u"published"_s, u"2025-01-31T08:00:00Z"_s},
                                     {u"expires"_s, u"2025-02-01T08:00:00Z"_s},
                                     {u"sequence"_s, sequence},
                                     {u"platforms"_s, QJsonObject{{u"linux-deb"_s, entry}}}})
        .toJson(QJsonDocument::Compact);
}

// Takes JSON values and not strings, so that a row can pass a number or, with Undefined, leave a
// member out.
QByteArray envelope(const QJsonValue &manifestText, const QJsonValue &signatureText) {
    QJsonObject object;
    if (!manifestText.isUndefined())
        object.insert(u"manifest"_s, manifestText);
    if (!signatureText.isUndefined())
        object.insert(u"signature"_s, signatureText);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString b64(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64());
}
} // namespace

class TestUpdateTrust : public QObject {
    Q_OBJECT

    sim::SimSigner m_signer;
    // Its signatures are well formed but do not belong to the key that init() installs.
    sim::SimSigner m_other;

    // The signature covers the manifest bytes themselves, not their base64 text.
    QByteArray signedEnvelope(const QByteArray &document) const {
        return envelope(b64(document), b64(m_signer.sign(document)));
    }
    // One minute after publication, well before expiry. With an accepted sequence of 0, the
    // default sequence of 12 cannot count as a rollback.
    static UpdateTrust::Freshness fresh(qint64 accepted = 0) {
        return UpdateTrust::Freshness{Published.addSecs(60), accepted};
    }

private slots:
    // Qt Test calls a _data slot before init(), so the tables may sign with m_signer but must not
    // rely on the installed key.
    void init() { UpdateSigningKey::setForTests(m_signer.publicKey()); }

    void refusals_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("accepted");
        QTest::addColumn<QString>("error");
        const QByteArray doc = manifest();
        const QString signature = b64(m_signer.sign(doc));
        const QDateTime now = Published.addSecs(60);
        QByteArray tampered = doc;
        // Changes one byte and keeps the length. With sorted keys the document ends in "6.4.0"},
        // so the second-last byte is a quote and becomes a brace. That also breaks the JSON, yet
        // the row expects the signature error, which shows that the signature is checked before
        // parsing.
        tampered[tampered.size() - 2] = '}' == tampered[tampered.size() - 2] ? ']' : '}';
        // One byte over 65536. As base64 it takes 21846 * 4 = 87384 characters, which keeps the
        // envelope below its own limit of 131072 bytes, so the manifest limit is the one that
        // answers.
        const QByteArray big = QByteArray(65537, 'x');
        QTest::newRow("empty") << QByteArray() << u"beta"_s << now << qint64(0) << u"empty manifest envelope"_s;
        // Nothing but blanks, which is not a JSON object either; the size error shows that the
        // length is checked before parsing.
        QTest::newRow("131073 bytes") << QByteArray(131073, ' ') << u"beta"_s << now << qint64(0)
                                      << u"manifest envelope too large"_s;
        QTest::newRow("array") << QByteArray("[]") << u"beta"_s << now << qint64(0)
                               << u"manifest envelope is not a JSON object"_s;
        QTest::newRow("manifest number") << envelope(5, signature) << u"beta"_s << now << qint64(0)
                                         << u"manifest envelope lacks manifest or signature"_s;
        QTest::newRow("no signature") << envelope(b64(doc), QJsonValue(QJsonValue::Undefined)) << u"beta"_s << now
                                      << qint64(0) << u"manifest envelope lacks manifest or signature"_s;
        // QByteArray::fromBase64 skips foreign characters by default and would decode this to the
        // signed bytes. The strict decoder must refuse it, as it must the blank in the next row.
        QTest::newRow("line break") << envelope(b64(doc).insert(8, u'\n'), signature) << u"beta"_s << now
                                    << qint64(0) << u"malformed manifest encoding"_s;
        QTest::newRow("blank") << envelope(b64(doc).insert(8, u' '), signature) << u"beta"_s << now << qint64(0)
                               << u"malformed manifest encoding"_s;
        // The document's base64 may contain neither + nor /, in which case the replacements change
        // nothing. The added dash makes sure that a character of the other alphabet is present.
        QTest::newRow("url-safe alphabet") << envelope(b64(doc).replace(u'+', u'-').replace(u'/', u'_') + u"-"_s,
                                                       signature)
                                           << u"beta"_s << now << qint64(0) << u"malformed manifest encoding"_s;
        QTest::newRow("empty manifest") << envelope(u""_s, signature) << u"beta"_s << now << qint64(0)
                                        << u"malformed manifest encoding"_s;
        QTest::newRow("65537 bytes") << envelope(b64(big), b64(m_signer.sign(big))) << u"beta"_s << now << qint64(0)
                                     << u"manifest too large"_s;
        // An Ed25519 signature has 64 bytes. This text and the 65-byte one are valid base64, so it
        // is the decoded length that gets them refused.
        QTest::newRow("63-byte signature") << envelope(b64(doc), b64(m_signer.sign(doc).left(63))) << u"beta"_s << now
                                           << qint64(0) << u"malformed signature encoding"_s;
        QTest::newRow("65-byte signature") << envelope(b64(doc), b64(m_signer.sign(doc) + 'x')) << u"beta"_s << now
                                           << qint64(0) << u"malformed signature encoding"_s;
        QTest::newRow("tampered") << envelope(b64(tampered), signature) << u"beta"_s << now << qint64(0)
                                  << u"signature verification failed (tampered or wrong key)"_s;
        QTest::newRow("other key") << envelope(b64(doc), b64(m_other.sign(doc))) << u"beta"_s << now << qint64(0)
                                   << u"signature verification failed (tampered or wrong key)"_s;
        // The signature is good here, so the manifest is parsed, and the parser's message follows
        // the prefix "signed manifest is invalid".
        QTest::newRow("schema 2") << signedEnvelope(manifest(u"beta"_s, 12, 2)) << u"beta"_s << now << qint64(0)
                                  << u"signed manifest is invalid: unsupported manifest schema"_s;
        QTest::newRow("other channel") << signedEnvelope(manifest(u"stable"_s)) << u"beta"_s << now << qint64(0)
                                       << u"manifest is for channel stable, expected beta"_s;
        // Wrong in two ways, channel and expiry. The expected text fixes the order: the channel is
        // checked first.
        QTest::newRow("stale, other channel") << signedEnvelope(manifest(u"stable"_s)) << u"beta"_s
                                              << Expires.addDays(30) << qint64(0)
                                              << u"manifest is for channel stable, expected beta"_s;
        // An invalid time cannot prove freshness, so it is refused and not treated as "not
        // expired".
        QTest::newRow("no time") << signedEnvelope(doc) << u"beta"_s << QDateTime() << qint64(0)
                                 << u"cannot check manifest freshness without the current time"_s;
        // The grace is 7200 seconds: the manifest expires at 08:00 and passes until 10:00:00.000.
        // One millisecond later it is refused, and the message names the expiry, not the end of
        // the grace.
        QTest::newRow("1 ms past the grace") << signedEnvelope(doc) << u"beta"_s << Expires.addSecs(7200).addMSecs(1)
                                             << qint64(0)
                                             << u"manifest expired at 2025-02-01T08:00:00Z (replayed or stale)"_s;
        QTest::newRow("rollback") << signedEnvelope(manifest(u"beta"_s, 11)) << u"beta"_s << now << qint64(12)
                                  << u"manifest sequence 11 is older than the accepted sequence 12 (rollback)"_s;
    }
    void refusals() {
        QFETCH(QByteArray, input);
        QFETCH(QString, channel);
        QFETCH(QDateTime, now);
        QFETCH(qint64, accepted);
        QFETCH(QString, error);
        const UpdateTrust::Verified verified = UpdateTrust::verify(input, channel, {now, accepted}, false);
        QVERIFY(!verified.ok);
        QCOMPARE(verified.error, error);
        // A refusal hands out no manifest data, even when the signature was good and a later check
        // failed, as with a rollback. A caller that forgets to test ok finds nothing to use.
        QVERIFY(verified.manifestBytes.isEmpty());
        QVERIFY(!verified.manifest.ok);
    }

    void accepted_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("accepted");
        QTest::newRow("fresh") << Published.addSecs(60) << qint64(0);
        // The last moment of the grace still counts, the counterpart to the row that is 1 ms past
        // it.
        QTest::newRow("end of the grace") << Expires.addSecs(7200) << qint64(0);
        // An equal sequence passes; the rollback guard refuses lower ones. Otherwise the manifest
        // already accepted could not be checked a second time.
        QTest::newRow("same sequence") << Published.addSecs(60) << qint64(12);
        // The same instant written as 09:01 at +01:00. Comparing clock readings instead of
        // instants would be an hour off.
        QTest::newRow("now in another zone") << Published.addSecs(60).toOffsetFromUtc(3600) << qint64(11);
    }
    void accepted() {
        QFETCH(QDateTime, now);
        QFETCH(qint64, accepted);
        const QByteArray doc = manifest();
        const UpdateTrust::Verified verified = UpdateTrust::verify(signedEnvelope(doc), u"beta"_s, {now, accepted}, false);
        QVERIFY2(verified.ok, qPrintable(verified.error));
        QVERIFY(verified.error.isEmpty());
        // These are the very bytes that were signed, not a document written anew from the parsed
        // form.
        QCOMPARE(verified.manifestBytes, doc);
        QCOMPARE(verified.manifest.sequence, 12);
        QVERIFY(verified.manifest.platforms.contains(u"linux-deb"_s));
    }

    void envelopeAtTheLimitIsExamined() {
        // Exactly 131072 bytes: padded with an ignored member, and still verified.
        const QByteArray doc = manifest();
        QJsonObject object{{u"manifest"_s, b64(doc)}, {u"signature"_s, b64(m_signer.sign(doc))}, {u"pad"_s, u""_s}};
        // Measured with an empty pad. Each letter p adds one byte to the compact text, so 131072 -
        // base letters reach the limit exactly.
        const qsizetype base = QJsonDocument(object).toJson(QJsonDocument::Compact).size();
        object.insert(u"pad"_s, QString(131072 - base, u'p'));
        const QByteArray input = QJsonDocument(object).toJson(QJsonDocument::Compact);
        QCOMPARE(input.size(), 131072);
        QVERIFY(UpdateTrust::verify(input, u"beta"_s, fresh(), false).ok);
    }

    void placeholderKey_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("zeros") << QByteArray(32, '\0');
        // An Ed25519 public key has 32 bytes; a key of another length counts as the placeholder
        // too.
        QTest::newRow("31 bytes") << m_signer.publicKey().left(31);
        QTest::newRow("empty") << QByteArray();
    }
    void placeholderKey() {
        QFETCH(QByteArray, key);
        // Replaces the key that init() has just installed; the next init() puts the right one
        // back.
        UpdateSigningKey::setForTests(key);
        QVERIFY(UpdateSigningKey::isPlaceholder());
        // Even a perfect envelope, and before the envelope is looked at.
        QCOMPARE(UpdateTrust::verify(signedEnvelope(manifest()), u"beta"_s, fresh(), false).error,
                 u"update signing key is the placeholder: updates disabled"_s);
        QCOMPARE(UpdateTrust::verify(QByteArray(), u"beta"_s, fresh(), false).error,
                 u"update signing key is the placeholder: updates disabled"_s);
    }

    void builtInKeyIsThePlaceholder() {
        // This build ships no release key: the built-in text decodes to 32 zero bytes.
        QCOMPARE(UpdateTrust::strictBase64(QByteArray(UpdateSigningKey::PublicKey)), QByteArray(32, '\0'));
    }

    void strictBase64_data() {
        QTest::addColumn<QByteArray>("text");
        // An empty result means refused, but empty input gives the same, so a caller has to treat
        // "empty" as a failure.
        QTest::addColumn<QByteArray>("decoded");
        QTest::newRow("padded") << QByteArray("QUI=") << QByteArray("AB");
        QTest::newRow("two pads") << QByteArray("QQ==") << QByteArray("A");
        // Padding may be missing altogether. If there is any, it must fill the last group: "QQ="
        // has three characters and is refused.
        QTest::newRow("unpadded") << QByteArray("QUI") << QByteArray("AB");
        QTest::newRow("pad, length not a multiple of four") << QByteArray("QQ=") << QByteArray();
        // A single character carries 6 bits, too few for a byte, so no padding can complete it.
        QTest::newRow("three pads") << QByteArray("Q===") << QByteArray();
        // Each half would be valid alone, but a pad may stand at the very end and nowhere else.
        QTest::newRow("inner pad") << QByteArray("QQ==QUI=") << QByteArray();
        QTest::newRow("url-safe") << QByteArray("-_-_") << QByteArray();
        QTest::newRow("line break") << QByteArray("QUJD\nREVG") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void strictBase64() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, decoded);
        QCOMPARE(UpdateTrust::strictBase64(text), decoded);
    }
};

QTEST_GUILESS_MAIN(TestUpdateTrust)
#include "tst_UpdateTrust.moc"
