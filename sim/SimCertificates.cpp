/*
 * Makes a certificate authority and a server certificate signed by it with OpenSSL, then hands
 * them on as PEM text, Qt objects and a public-key pin. generate does all of this in one pass and
 * must succeed before writeFiles or the getters have anything useful to give. The CA's private key
 * lives only inside generate, so nothing more can be signed by that CA once it returns.
 */
#include "sim/SimCertificates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace sim {
namespace {

// OpenSSL objects need their own free functions; with these deleters each early return in generate
// releases what it has made so far.
struct KeyFree { void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); } };
struct CertFree { void operator()(X509 *c) const { X509_free(c); } };
struct BioFree { void operator()(BIO *b) const { BIO_free(b); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The memory belongs to the BIO, so the bytes are copied before the BIO is freed.
QByteArray bioBytes(BIO *bio) {
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// Parses value in OpenSSL's configuration syntax and adds the extension at the end. The context
// supplies the certificates that "hash" and "keyid" refer to: the subject's key for the first, the
// issuer's key identifier for the second. X509_add_ext stores a copy, so ext is freed here in
// either case.
bool addExtension(X509 *cert, X509 *issuer, int nid, const QByteArray &value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Returns the certificate unsigned. The caller adds the extensions and signs last, since the
// signature covers them and a later change would make it invalid. A null issuer makes the
// certificate name itself as issuer, as a root does.
CertPtr makeCertificate(EVP_PKEY *subjectKey, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey) {
    CertPtr cert(X509_new());
    if (!cert) return {};
    // X.509 counts versions from zero: 2 means version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit of the 128 random bits, so that the serial needs no extra leading zero
    // byte in DER and stays within 16 bytes.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from an hour ago so that a clock a little behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
    X509_set_pubkey(cert.get(), subjectKey);
    // This points into the certificate, so the entries added below change its subject directly.
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("platform-sim"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    (void)issuerKey;
    return cert;
}

} // namespace

bool SimCertificates::generate(const QStringList &dnsNames) {
    m_error.clear();
    KeyPtr caKey(EVP_EC_gen("P-256"));
    KeyPtr serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) {
        m_error = u"cannot make P-256 keys"_s;
        return false;
    }
    CertPtr ca = makeCertificate(caKey.get(), "platform-sim throw-away CA", nullptr, caKey.get());
    // The subject key identifier has to be on the CA before the server certificate is made,
    // because "keyid:always" below reads it from there.
    if (!ca || !addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(ca.get(), caKey.get(), EVP_sha256()) <= 0) {
        m_error = u"cannot make the CA certificate"_s;
        return false;
    }

    QStringList names{u"localhost"_s};
    for (const QString &n : dnsNames)
        if (!n.isEmpty() && !names.contains(n)) names << n;
    QByteArray san;
    for (const QString &n : names) san += "DNS:" + n.toLatin1() + ',';
    san += "IP:127.0.0.1,IP:::1";

    CertPtr server = makeCertificate(serverKey.get(), "platform-sim", ca.get(), caKey.get());
    if (!server || !addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyAgreement") ||
        !addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(server.get(), ca.get(), NID_subject_alt_name, san) ||
        !addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(server.get(), caKey.get(), EVP_sha256()) <= 0) {
        m_error = u"cannot make the server certificate"_s;
        return false;
    }

    BioPtr caBio(BIO_new(BIO_s_mem())), serverBio(BIO_new(BIO_s_mem())), keyBio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase are given, so the server key is written as unencrypted PEM.
    if (!PEM_write_bio_X509(caBio.get(), ca.get()) || !PEM_write_bio_X509(serverBio.get(), server.get()) ||
        !PEM_write_bio_PrivateKey(keyBio.get(), serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
        m_error = u"cannot encode the certificates"_s;
        return false;
    }
    m_caPem = bioBytes(caBio.get());
    m_serverPem = bioBytes(serverBio.get());
    m_serverKeyPem = bioBytes(keyBio.get());

    unsigned char *spki = nullptr;
    // With a null pointer passed in, i2d_PUBKEY allocates the buffer itself, which is why it is
    // released with OPENSSL_free after hashing.
    const int spkiLength = i2d_PUBKEY(serverKey.get(), &spki);
    if (spkiLength <= 0) {
        m_error = u"cannot encode the server public key"_s;
        return false;
    }
    // The hash covers only the public key, not the certificate, so the pin would survive a new
    // certificate for the same key. The 32 digest bytes become 44 Base64 characters.
    m_pin = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char *>(spki), spkiLength),
                                 QCryptographicHash::Sha256)
            .toBase64());
    OPENSSL_free(spki);

    m_ca = QSslCertificate(m_caPem, QSsl::Pem);
    m_server = QSslCertificate(m_serverPem, QSsl::Pem);
    m_serverKey = QSslKey(m_serverKeyPem, QSsl::Ec, QSsl::Pem);
    m_names = names;
    // Qt parses the PEM through its own TLS backend and reports failure only as null objects, so a
    // format it cannot read shows up here rather than at the first handshake.
    if (m_ca.isNull() || m_server.isNull() || m_serverKey.isNull()) {
        m_error = u"the TLS backend cannot read the generated certificates"_s;
        return false;
    }
    return true;
}

bool SimCertificates::writeFiles(const QString &dir, QString *error) const {
    if (!QDir().mkpath(dir)) {
        if (error) *error = u"cannot create %1"_s.arg(dir);
        return false;
    }
    // Done before any file is written, and also for a folder that already existed.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct { const char *name; QByteArray data; bool secret; } files[] = {
        {"ca.pem", m_caPem, false}, {"server.pem", m_serverPem, false}, {"server.key", m_serverKeyPem, true}};
    for (const auto &f : files) {
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
        // leaves an earlier file of that name intact. Files committed before the failure stay.
        QSaveFile out(QDir(dir).filePath(QString::fromLatin1(f.name)));
        if (!out.open(QIODevice::WriteOnly) || out.write(f.data) != f.data.size()) {
            if (error) *error = u"cannot write %1"_s.arg(out.fileName());
            return false;
        }
        if (!out.commit()) {
            if (error) *error = u"cannot write %1"_s.arg(out.fileName());
            return false;
        }
        // The folder is owner-only, so the moment before this narrowing exposes nothing.
        QFile::setPermissions(out.fileName(), f.secret ? (QFile::ReadOwner | QFile::WriteOwner)
                                                       : (QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ReadGroup | QFile::ReadOther));
    }
    return true;
}

} // namespace sim
