#include "CodecDigestList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

struct ShippedDigest {
    const char *fileName;
    const char *sha256; // lower-case hexadecimal
};

// Every codec library the codec installer may download, with its digest. Add an entry with
// each codec release; a library missing here is never loaded.
constexpr ShippedDigest kShipped[] = {
    {nullptr, nullptr}, // end marker, keeps the array valid while no codec is published
};

} // namespace

CodecDigestList::CodecDigestList(Table table) : m_table(std::move(table)) {}

CodecDigestList CodecDigestList::shipped() {
    Table table;
    for (const auto &entry : kShipped) {
        if (entry.fileName && entry.sha256)
            table[QString::fromUtf8(entry.fileName)].insert(QByteArray(entry.sha256).toLower());
    }
    return CodecDigestList(std::move(table));
}

CodecDigestList::Verdict CodecDigestList::verify(const QString &filePath) const {
    const QString name = QFileInfo(filePath).fileName();
    if (!m_table.contains(name))
        return Verdict::Unlisted;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return Verdict::Unreadable;
    return verify(name, file.readAll());
}

CodecDigestList::Verdict CodecDigestList::verify(const QString &fileName, const QByteArray &bytes) const {
    const auto listed = m_table.constFind(fileName);
    if (listed == m_table.cend() || listed->isEmpty())
        return Verdict::Unlisted;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return listed->contains(digest) ? Verdict::Trusted : Verdict::Mismatch;
}
