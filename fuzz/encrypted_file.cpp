// The profile's encrypted files as they lie on disk, through the encrypted file system and the
// profile's open policy with a key of the fuzzer's own: a file sealed with the key reads back
// exactly, and one altered in any byte, cut or grown is refused (at its open or its read),
// never read as other content (but for a file cut to nothing, which is a new empty one). The
// first part of the input is the content sealed; the second (after a NUL) says how the file is
// altered: triples of an offset (two bytes, big-endian, taken modulo the file's size) and a
// byte xored in there, or, when it is one byte alone, how many bytes are cut off the end (odd)
// or added (even).
#include "fuzz/FuzzCheck.h"
#include "model/auth/EncryptedOpenPolicy.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Profile {
    QTemporaryDir folder;
    QString path;
    Profile() {
        FUZZ_CHECK(folder.isValid(), "a folder for the profile");
        const QString dataDir = QDir::cleanPath(folder.path());
        path = dataDir + QStringLiteral("/message-history.db");
        auto key = std::make_shared<EncryptedOpenPolicy::Key>();
        key->bytes.assign(32, 0x5a);
        vexkit::VfsEncryption::openCallbackSet(EncryptedOpenPolicy(
            key, std::make_shared<QStringList>(QStringList{path}), dataDir, dataDir + QStringLiteral("/config.rc"),
            dataDir + QStringLiteral("/logs")));
    }
};

bool seal(const std::string &path, const std::string &content) {
    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path.c_str(), "w");
    if (!file)
        return false;
    const bool written = content.empty() || vxkt_file_write(file, content.data(), content.size(), 0) == int64_t(content.size());
    return vxkt_file_close(file) == 0 && written;
}

// The whole content, or nullopt when the open or a read is refused.
std::optional<std::string> readBack(const std::string &path) {
    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path.c_str(), "r");
    if (!file)
        return std::nullopt;
    const int64_t size = vxkt_file_size(file);
    std::string content(size_t(std::max<int64_t>(size, 0)), '\0');
    const bool read = size >= 0 && (size == 0 || vxkt_file_read(file, content.data(), content.size(), 0) == size);
    vxkt_file_close(file);
    return read ? std::optional<std::string>(content) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Profile profile;
    const auto [content, alteration] = fuzz::splitAtNul(fuzz::bytesOf(data, size));
    const std::string path = profile.path.toStdString();
    QFile::remove(profile.path);
    FUZZ_CHECK(seal(path, content), "the content is sealed");
    FUZZ_CHECK(readBack(path) == content, "a sealed file reads back exactly");

    QFile file(profile.path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), "the sealed file opens plainly");
    const QByteArray sealed = file.readAll();
    file.close();
    QByteArray altered = sealed;
    if (alteration.size() == 1) {
        const int count = 1 + static_cast<unsigned char>(alteration[0]) / 2;
        if (alteration[0] & 1)
            altered.chop(std::min<qsizetype>(count, altered.size()));
        else
            altered.append(QByteArray(count, char(alteration[0])));
    } else {
        for (size_t i = 0; i + 2 < alteration.size(); i += 3) {
            const auto offset = size_t(static_cast<unsigned char>(alteration[i]) << 8 | static_cast<unsigned char>(alteration[i + 1]));
            altered[qsizetype(offset % size_t(altered.size()))] ^= alteration[i + 2];
        }
    }
    if (altered == sealed)
        return 0;
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(altered) == altered.size(),
               "the altered file is written");
    file.close();
    // A file cut to nothing is a new one: no byte is left to tell it was cut.
    const auto read = readBack(path);
    FUZZ_CHECK(!read || *read == content || (altered.isEmpty() && read->empty()),
               "an altered file is refused, never read as other content");
    return 0;
}
