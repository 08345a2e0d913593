/*
 * Reads the folder named by the environment variable into a Servers value, once, and keeps it for
 * the life of the process. An unset or empty variable gives no servers; a description that fails
 * the checks ends the program.
 */
#include "DemoSimulator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace DemoSimulator {
namespace {

[[noreturn]] void refuse(const QString &why) {
    std::fprintf(stderr, "RURU_DEMO_SIMULATOR: %s\n", qPrintable(why));
    std::exit(1);
}

std::optional<Servers> read() {
    const QString folder = qEnvironmentVariable("RURU_DEMO_SIMULATOR");
    if (folder.isEmpty())
        return std::nullopt;
    QFile description(QDir(folder).filePath(u"sim.json"_s));
    if (!description.open(QIODevice::ReadOnly))
        refuse(u"cannot read %1"_s.arg(description.fileName()));
    // Malformed JSON gives an empty object here, so its missing values are caught by the checks
    // below.
    const QJsonObject info = QJsonDocument::fromJson(description.readAll()).object();
    Servers servers;
    servers.platform = QUrl(info.value(u"https"_s).toString());
    servers.edgeListBaseUrl = info.value(u"edgeListBaseUrl"_s).toString();
    if (!servers.edgeListBaseUrl.endsWith(u'/'))
        servers.edgeListBaseUrl += u'/';
    servers.updateBase = QUrl(info.value(u"updateBaseUrl"_s).toString());
    servers.caFile = QDir(folder).filePath(u"ca.pem"_s);
    // A decoding error gives an empty array, which then fails the 32-byte test.
    servers.signingKey = QByteArray::fromBase64(info.value(u"signingPublicKey"_s).toString().toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
    // The slash appended above turns a missing edge list URL into "/", of size 1, hence the
    // minimum of 2.
    if (servers.platform.scheme() != u"https"_s || servers.updateBase.scheme() != u"https"_s || servers.edgeListBaseUrl.size() < 2 ||
        servers.signingKey.size() != 32 || !QFile::exists(servers.caFile))
        refuse(u"%1 does not describe a running simulator"_s.arg(folder));
    return servers;
}

} // namespace

const std::optional<Servers> &servers() {
    // The static's initialisation runs read once, even when several threads ask first; the others
    // wait for it.
    static const std::optional<Servers> described = read();
    return described;
}

} // namespace DemoSimulator
