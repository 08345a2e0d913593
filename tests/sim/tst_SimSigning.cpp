// The simulator's signatures and pins checked by an independent implementation (the openssl
// command): edge lists, update envelopes and ID tokens verify under the published Ed25519 key,
// the edge pins are the server key's SPKI digest, and the packages match their manifest.

#include "sim/PlatformSim.h"
#include "tests/sim/SimHttpClient.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using sim::PlatformSim;

// Starts a simulator and an HTTP client afresh for each test, fetches what the simulator publishes
// and has openssl judge it. Bytes to check go through write into the temporary folder, or through
// standard input, and the command's exit code and output come back in a Run. Signature checks pass
// through verifies, which takes the simulator's own public key. The tests depend on init having
// loaded the demo data and started the simulator, since the addresses, certificates and keys are
// read from it.
class TestSimSigning : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlatformSim> m_sim;
    std::unique_ptr<SimHttpClient> m_client;
    QTemporaryDir m_dir;

    // Returns the file's path, or an empty string when it can't be opened or written in full. The
    // file is closed as f goes out of scope, so its bytes are on disk before openssl opens it.
    // Writing the same name again replaces the content.
    QString write(const QString &name, const QByteArray &data) {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return {};
        return f.fileName();
    }
    struct Run {
        // Stays -1 when openssl didn't start or ended abnormally, so neither can pass for exit
        // code 0.
        int code = -1;
        QByteArray out;
    };
    Run openssl(const QStringList &args, const QByteArray &input = {}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"openssl"_s, args);
        if (!p.waitForStarted()) return {};
        p.write(input);
        // The end of input: without it a command that reads standard input, such as dgst, would
        // wait for more, and the unlimited wait below would not return.
        p.closeWriteChannel();
        p.waitForFinished(-1);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
    }
    // An Ed25519 SubjectPublicKeyInfo in PEM around the raw 32-byte key (RFC 8410).
    QString publicKeyPem() {
        // The 12 prefix bytes and the 32 key bytes make 44, which is 60 characters of base64: the
        // PEM body fits on one line and needs no wrapping.
        const QByteArray der = QByteArray::fromHex("302a300506032b6570032100") + m_sim->signingPublicKey();
        return write(u"ed25519.pem"_s, "-----BEGIN PUBLIC KEY-----\n" + der.toBase64() + "\n-----END PUBLIC KEY-----\n");
    }
    bool verifies(const QByteArray &message, const QByteArray &signature) {
        // Counts over the whole run, so each check has files of its own: msg1 and sig1, then msg2
        // and sig2.
        static int n = 0;
        ++n;
        const Run r = openssl({u"pkeyutl"_s, u"-verify"_s, u"-pubin"_s, u"-inkey"_s, publicKeyPem(), u"-rawin"_s,
                               u"-in"_s, write(u"msg%1"_s.arg(n), message), u"-sigfile"_s, write(u"sig%1"_s.arg(n), signature)});
        // Both the exit code and the message must agree, so a run that never started counts as not
        // verified.
        return r.code == 0 && r.out.contains("Signature Verified Successfully");
    }

private slots:
    // QtTest runs this before each test function, so a client or a key set by one test does not
    // reach the next.
    void init() {
        QVERIFY(m_dir.isValid());
        m_sim = std::make_unique<PlatformSim>();
        m_sim->loadDemo();
        QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
        m_client = std::make_unique<SimHttpClient>(m_sim->caCertificates());
    }
    // Runs after each test, also a failed one. The client goes first, while the server it talks to
    // still exists.
    void cleanup() {
        m_client.reset();
        m_sim.reset();
    }

    void fixedSeedGivesFixedKey() {
        // RFC 8032, section 7.1, test 1: secret key 9d61b1...7f60, public key d75a98...511a.
        sim::PlatformSim::Options options;
        options.signingSeed = QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
        // Starts the simulator that init has already started once more, now with the seed; the key
        // read below is the one after this second start.
        QVERIFY(m_sim->start(options));
        QCOMPARE(m_sim->signingPublicKey().toHex(), QByteArray("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
        // The signed message is empty, as in that test vector. Ed25519 signatures are
        // deterministic, so the bytes can be compared with a fixed value.
        QCOMPARE(m_sim->signer().sign({}).toHex(),
                 QByteArray("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
    }

    void edgeList() {
        const SimReply document = m_client->get(m_sim->edgeListBaseUrl().resolved(QUrl(u"edges.json"_s)));
        const SimReply signature = m_client->get(m_sim->edgeListBaseUrl().resolved(QUrl(u"edges.json.sig"_s)));
        QCOMPARE(document.status, 200);
        QCOMPARE(signature.status, 200);
        // The signature file is the base64 text alone: no white space around it.
        QCOMPARE(signature.body, signature.body.trimmed());
        // With this option a stray character gives an empty array instead of being skipped, and
        // the size check below then fails.
        const QByteArray raw = QByteArray::fromBase64(signature.body, QByteArray::AbortOnBase64DecodingErrors);
        QCOMPARE(raw.size(), 64);
        QVERIFY(verifies(document.body, raw));
        // One added space must break the signature. This also shows that verifies can say no, and
        // that the signature covers the exact bytes served, not the parsed JSON.
        QVERIFY(!verifies(document.body + ' ', raw));

        const QJsonObject list = QJsonDocument::fromJson(document.body).object();
        QCOMPARE(list.value(u"version"_s).toInt(), 1);
        const QJsonArray edges = list.value(u"edges"_s).toArray();
        QCOMPARE(edges.size(), 2);
        // The pin, computed from the certificate the server presents, by openssl.
        const QString cert = write(u"server.pem"_s, m_sim->certificates().serverCertificatePem());
        // Two steps to the digest's input: the certificate gives its public key as PEM, and pkey
        // turns that into the DER bytes. The pin is the base64 of their SHA-256, 44 characters for
        // 32 bytes.
        const Run pub = openssl({u"x509"_s, u"-in"_s, cert, u"-pubkey"_s, u"-noout"_s});
        const Run der = openssl({u"pkey"_s, u"-pubin"_s, u"-outform"_s, u"DER"_s}, pub.out);
        const QByteArray pin = QCryptographicHash::hash(der.out, QCryptographicHash::Sha256).toBase64();
        for (const QJsonValue &e : edges) {
            const QJsonObject edge = e.toObject();
            QVERIFY(edge.value(u"host"_s).toString().endsWith(u".sim.test"_s));
            // Only the first pin of each edge is compared; both edges must carry the same one, as
            // one server certificate stands for both.
            QCOMPARE(edge.value(u"spki_sha256"_s).toArray().first().toString().toLatin1(), pin);
        }
        // Both host names are in the certificate, as openssl reads it.
        const Run text = openssl({u"x509"_s, u"-in"_s, cert, u"-noout"_s, u"-ext"_s, u"subjectAltName"_s});
        QVERIFY2(text.out.contains("DNS:edge-eu1.sim.test") && text.out.contains("IP Address:127.0.0.1"), text.out.constData());
        // And the chain verifies against the published CA.
        const QString ca = write(u"ca.pem"_s, m_sim->certificates().caPem());
        QCOMPARE(openssl({u"verify"_s, u"-CAfile"_s, ca, u"-purpose"_s, u"sslserver"_s, cert}).code, 0);
    }

    void updates() {
        const SimReply envelope = m_client->get(QUrl(m_sim->updateBaseUrl().toString() + u"/stable/latest.json"_s));
        QCOMPARE(envelope.status, 200);
        const QJsonObject e = envelope.json();
        // The manifest travels as base64 inside the envelope, so the signature is checked over the
        // exact decoded bytes, before they are parsed as JSON.
        const QByteArray manifest = QByteArray::fromBase64(e.value(u"manifest"_s).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray signature = QByteArray::fromBase64(e.value(u"signature"_s).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QCOMPARE(signature.size(), 64);
        QVERIFY(verifies(manifest, signature));

        const QJsonObject m = QJsonDocument::fromJson(manifest).object();
        QCOMPARE(m.value(u"schema"_s).toInt(), 1);
        QCOMPARE(m.value(u"channel"_s).toString(), u"stable"_s);
        QCOMPARE(m.value(u"version"_s).toString(), u"0.2.0"_s);
        const QDateTime published = QDateTime::fromString(m.value(u"published"_s).toString(), Qt::ISODate);
        const QDateTime expires = QDateTime::fromString(m.value(u"expires"_s).toString(), Qt::ISODate);
        QVERIFY(published.isValid() && expires > published);
        // The time must be written in UTC, with the Z at its end; parsing alone would also accept
        // a local time.
        QVERIFY(m.value(u"published"_s).toString().endsWith(u'Z'));
        const QJsonObject deb = m.value(u"platforms"_s).toObject().value(u"linux-deb"_s).toObject();
        QVERIFY(m.value(u"platforms"_s).toObject().value(u"windows-user"_s).toObject().contains(u"authenticode"_s));
        const QUrl packageUrl(deb.value(u"url"_s).toString());
        QCOMPARE(packageUrl.scheme(), u"https"_s);
        const SimReply package = m_client->get(packageUrl);
        QCOMPARE(package.status, 200);
        QCOMPARE(package.body.size(), deb.value(u"size"_s).toInt());
        // With -r the digest comes first on the line, so the first 64 characters are the 32 bytes
        // of SHA-256 in hex.
        const Run digest = openssl({u"dgst"_s, u"-sha256"_s, u"-r"_s}, package.body);
        QCOMPARE(digest.out.left(64), deb.value(u"sha256"_s).toString().toLatin1());

        // A channel that isn't published has to be a plain 404.
        QCOMPARE(m_client->get(QUrl(m_sim->updateBaseUrl().toString() + u"/nightly/latest.json"_s)).status, 404);
    }

    void idToken() {
        // The client must be known to the simulator before the authorization request below names
        // it.
        m_sim->world().oidcClients.append({u"c"_s, {}});
        const QJsonObject discovery = m_client->get(QUrl(m_sim->oidcIssuer().toString() + u"/.well-known/openid-configuration"_s)).json();
        QUrl ask(discovery.value(u"authorization_endpoint"_s).toString());
        ask.setQuery(u"response_type=code&client_id=c&redirect_uri=http%3A%2F%2Flocalhost%3A5%2Fcb&state=s"_s);
        // The code is taken from the Location header of the answer; the redirect is not followed,
        // so nothing has to listen at its address.
        const QUrlQuery back(QUrl(QString::fromLatin1(m_client->get(ask).header("Location"))));
        // The redirect_uri repeats the one of the authorization request: OAuth ties the code to
        // it.
        const SimReply tokens = m_client->send("POST", QUrl(discovery.value(u"token_endpoint"_s).toString()),
                                               "grant_type=authorization_code&client_id=c&redirect_uri=http%3A%2F%2Flocalhost%3A5%2Fcb&code=" +
                                                   back.queryItemValue(u"code"_s).toLatin1(),
                                               {{"Content-Type", "application/x-www-form-urlencoded"}});
        QCOMPARE(tokens.status, 200);
        const QList<QByteArray> parts = tokens.json().value(u"id_token"_s).toString().toLatin1().split('.');
        QCOMPARE(parts.size(), 3);
        // A JWT's signature covers the first two parts as sent, still encoded and with the dot
        // between them; only the third part is decoded, from the URL-safe alphabet.
        QVERIFY(verifies(parts[0] + '.' + parts[1], QByteArray::fromBase64(parts[2], QByteArray::Base64UrlEncoding)));
        const QJsonObject keys = m_client->get(QUrl(m_sim->oidcIssuer().toString() + u"/jwks"_s)).json();
        // In a JWK the x of an Ed25519 key is the raw public key in base64url, so it must equal
        // the signing key byte for byte.
        QCOMPARE(QByteArray::fromBase64(keys.value(u"keys"_s).toArray().first().toObject().value(u"x"_s).toString().toLatin1(),
                                        QByteArray::Base64UrlEncoding),
                 m_sim->signingPublicKey());
    }
};

QTEST_GUILESS_MAIN(TestSimSigning)
#include "tst_SimSigning.moc"
