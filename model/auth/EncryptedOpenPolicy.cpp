#include "EncryptedOpenPolicy.h"

#include "sdk/vfs/EncryptedFileFormat.h"
#include "sdk/vfs/Hkdf.h"
#include "sdk/vfs/Hmac.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {
constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
const char *kPlaintextRefusal = "Plaintext storage requires offline migration";

bool startsWithSqliteHeader(vexkit::VfsEncryption &file) {
    char head[sizeof kSqliteHeader] = {};
    return vxkt_file_read(file.plainFileGet(), head, sizeof head, 0) == int64_t(sizeof head) &&
           std::memcmp(head, kSqliteHeader, sizeof head) == 0;
}
} // namespace

EncryptedOpenPolicy::Key::~Key() {
    if (!bytes.empty())
        vxkt_clean(bytes.data(), bytes.size());
}

EncryptedOpenPolicy::EncryptedOpenPolicy(std::shared_ptr<const Key> key, std::shared_ptr<const QStringList> databases,
                                         QString dataDir, QString configFile, QString logsDir)
    : m_key(std::move(key)), m_databases(std::move(databases)), m_dataDir(std::move(dataDir)),
      m_configFile(std::move(configFile)), m_logsDir(std::move(logsDir)) {
}

bool EncryptedOpenPolicy::isExemptSuffix(const QString &fileName) {
    static const QStringList exempt = {u"wav"_s, u"mka"_s, u"mkv"_s, u"mp4"_s, u"jpeg"_s, u"jpg"_s, u"png"_s, u"gif"_s,
                                       u"webp"_s, u"vcf"_s, u"pem"_s, u"crt"_s, u"der"_s, u"xml"_s};
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot >= 0 && exempt.contains(fileName.mid(dot + 1).toLower());
}

bool EncryptedOpenPolicy::isProtected(const QString &name, const QString &fileName) const {
    if (name.startsWith(m_dataDir + u"/voicemail/"_s) || name.startsWith(m_logsDir + u"/"_s) || name == m_configFile ||
        name.startsWith(m_configFile + u"."_s) || fileName.contains(u".db"_s) || fileName.contains(u".sqlite"_s) ||
        fileName.startsWith(u"zidcache"_s) || fileName.endsWith(u".privacy-new"_s) ||
        name.startsWith(m_dataDir + u"/.privacy-"_s))
        return true;
    for (const QString &database : *m_databases) {
        if (name == database || name.startsWith(database + u"-"_s))
            return true;
    }
    return false;
}

void EncryptedOpenPolicy::operator()(vexkit::VfsEncryption &file) const {
    const QString name = QDir::cleanPath(QFileInfo(QString::fromStdString(file.filenameGet())).absoluteFilePath());
    const QString fileName = QFileInfo(name).fileName();
    const vexkit::EncryptionSuite suite = file.encryptionSuiteGet();
    const bool hasHeader = suite != vexkit::SuiteNone && suite != vexkit::SuitePlain;
    const bool protectedFile = isProtected(name, fileName) || hasHeader;
    const bool exempt = isExemptSuffix(fileName);

    if (suite == vexkit::SuiteNone && !exempt) {
        // a new file: encrypted
    } else if (suite == vexkit::SuitePlain && startsWithSqliteHeader(file)) {
        // A plaintext database is never opened, wherever it lies: it needs the offline conversion.
        throw vexkit::EvfsException(kPlaintextRefusal);
    } else if (!protectedFile) {
        file.encryptionSuiteSet(vexkit::SuitePlain);
        return;
    }

    if (suite == vexkit::SuitePlain)
        throw vexkit::EvfsException(kPlaintextRefusal);
    if (suite != vexkit::SuiteNone)
        authenticateHeader(file);
    file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
    file.secretMaterialSet(m_key->bytes.data(), m_key->bytes.size());
}

void EncryptedOpenPolicy::authenticateHeader(vexkit::VfsEncryption &file) const {
    namespace Format = vexkit::EncryptedFileFormat;
    const std::vector<uint8_t> &header = file.rawHeaderGet();
    if (header.size() < Format::kRawHeaderSize)
        throw vexkit::EvfsException("Incomplete encrypted header");
    if (Format::readBigEndian64(header.data() + 21) != file.fileSizeGet())
        throw vexkit::EvfsException("Encrypted length mismatch");
    if (header.size() != Format::kRawHeaderSize || header[13] != 1 || header[14] != 0 || header[19] != 0 ||
        header[20] != 0)
        throw vexkit::EvfsException("Unsupported encrypted storage version");

    std::array<uint8_t, Format::kTagSize + Format::kSaltSize> trailer{};
    if (vxkt_file_read(file.plainFileGet(), trailer.data(), trailer.size(), Format::kRawHeaderSize) !=
        int64_t(trailer.size()))
        throw vexkit::EvfsException("Incomplete encrypted authentication header");

    const uint8_t *salt = trailer.data() + Format::kTagSize;
    auto headerKey = vexkit::HKDF::sha256(salt, Format::kSaltSize, m_key->bytes.data(), m_key->bytes.size(),
                                          Format::kHeaderKeyLabel.data(), Format::kHeaderKeyLabel.size(), 32);
    const auto tag = vexkit::HMAC::sha256(headerKey.data(), headerKey.size(), header.data(), header.size());
    vxkt_clean(headerKey.data(), headerKey.size());
    // Constant time: every byte is compared before the result is looked at.
    uint8_t difference = 0;
    for (size_t i = 0; i < Format::kTagSize; ++i)
        difference |= uint8_t(tag[i] ^ trailer[i]);
    if (difference != 0)
        throw vexkit::EvfsException("Encrypted header authentication failed");
}
