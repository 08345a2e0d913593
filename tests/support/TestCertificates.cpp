/*
 * Creates keys and certificates by running the openssl tool in one folder, and computes public key
 * pins from them. make() sets that folder and has to come first, because the other calls work with
 * file names relative to it. Its steps depend on each other's files, so they are chained with &&
 * and the first failure ends the chain. Tool failures are reported through openssl(), which keeps
 * the command and its output in m_error.
 */
#include "tests/support/TestCertificates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

bool TestCertificates::openssl(const QStringList &arguments) {
    QProcess tool;
    // Lets the commands use bare names such as "ca.key"; an absolute path works as well.
    tool.setWorkingDirectory(m_folder);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(u"openssl"_s, arguments);
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        m_error = u"openssl "_s + arguments.join(u' ') + u": "_s + QString::fromLocal8Bit(tool.readAll());
        return false;
    }
    return true;
}

bool TestCertificates::make(const QString &folder) {
    m_folder = folder;
    // The -nodes option leaves the private key unencrypted, so that openssl does not stop to ask
    // for a passphrase.
    const QStringList ec = {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    // "openssl x509 -req" does not take extensions over from the request by default, so the names
    // and the usage for the server certificate come from this file at signing.
    QFile extensions(folder + u"/server.ext"_s);
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("basicConstraints=CA:FALSE\n"
                     "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                     "extendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk before the openssl process reads it.
    extensions.close();
    // The authority comes first because its key signs the server's request; the rogue certificate
    // is signed by its own key and uses none of the earlier files.
    return openssl(QStringList{u"req"_s, u"-x509"_s} + ec +
                   QStringList{u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"2"_s,
                               u"-subj"_s, u"/CN=Interop Test CA"_s, u"-addext"_s,
                               u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                               u"keyUsage=critical,keyCertSign,cRLSign"_s}) &&
           openssl(QStringList{u"req"_s} + ec +
                   QStringList{u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s, u"-subj"_s,
                               u"/CN=localhost"_s}) &&
           openssl({u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s,
                    u"ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, u"server.pem"_s, u"-days"_s, u"2"_s,
                    u"-extfile"_s, u"server.ext"_s}) &&
           openssl(QStringList{u"req"_s, u"-x509"_s} + ec +
                   QStringList{u"-keyout"_s, u"rogue.key"_s, u"-out"_s, u"rogue.pem"_s, u"-days"_s, u"2"_s,
                               u"-subj"_s, u"/CN=localhost"_s, u"-addext"_s,
                               u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s}) &&
           [&] {
               // TLS expects the server's own certificate first and its issuer after it. Opening
               // for writing empties an existing chain file, so a repeated make() does not append
               // to the old one.
               QFile leaf(folder + u"/server.pem"_s), ca(folder + u"/ca.pem"_s), chain(serverChain());
               if (!leaf.open(QIODevice::ReadOnly) || !ca.open(QIODevice::ReadOnly) ||
                   !chain.open(QIODevice::WriteOnly))
                   return false;
               chain.write(leaf.readAll() + ca.readAll());
               return true;
           }();
}

// Two key types need their parameters spelled out; any other name goes to -newkey unchanged, which
// is how "ed25519" works. An unknown one makes openssl fail, and the result is false.
bool TestCertificates::makeSelfSigned(const QString &name, const QString &keyType) {
    QStringList key;
    if (keyType == u"rsa"_s)
        key = {u"-newkey"_s, u"rsa:2048"_s};
    else if (keyType == u"ec"_s)
        key = {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s};
    else
        key = {u"-newkey"_s, keyType};
    return openssl(QStringList{u"req"_s, u"-x509"_s, u"-nodes"_s} + key +
                   QStringList{u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".pem"_s, u"-days"_s, u"2"_s,
                               u"-subj"_s, u"/CN=localhost"_s, u"-addext"_s,
                               u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s});
}

// Extracts the public key as PEM, converts it to DER and hashes that. The intermediate files are
// named after the certificate, so "server.pem" gives server.pub.pem and server.pub.der in the
// folder, and certificates with the same base name overwrite each other's.
QString TestCertificates::spkiPin(const QString &certificateFile) {
    const QString stem = QFileInfo(certificateFile).completeBaseName();
    if (!openssl({u"x509"_s, u"-in"_s, certificateFile, u"-pubkey"_s, u"-noout"_s, u"-out"_s, stem + u".pub.pem"_s}) ||
        !openssl({u"pkey"_s, u"-pubin"_s, u"-in"_s, stem + u".pub.pem"_s, u"-outform"_s, u"DER"_s, u"-out"_s,
                  stem + u".pub.der"_s}))
        return {};
    QFile der(m_folder + u'/' + stem + u".pub.der"_s);
    if (!der.open(QIODevice::ReadOnly))
        return {};
    // The hash is taken as 32 raw bytes, not as hex text, so the pin has 44 Base64 characters.
    return QString::fromLatin1(QCryptographicHash::hash(der.readAll(), QCryptographicHash::Sha256).toBase64());
}
