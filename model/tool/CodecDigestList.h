// The SHA-256 digests of the downloadable codec libraries this program may load; any thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// A downloaded library runs inside the process, so what it must look like cannot come from the
// same download: the shipped list is compiled into the program (a signed list may join it
// later). A library is trusted only when its file name is listed with the digest of its bytes.
class CodecDigestList {
public:
    enum class Verdict {
        Trusted,     // the file's digest is listed for its name
        Unlisted,    // no digest is listed for the name
        Mismatch,    // digests are listed for the name, none is the file's
        Unreadable,  // the file cannot be read
    };

    // File name to the lower-case hexadecimal SHA-256 digests allowed for it.
    using Table = QHash<QString, QSet<QByteArray>>;

    CodecDigestList() = default;
    explicit CodecDigestList(Table table);

    // The list compiled into this program.
    static CodecDigestList shipped();

    // Checks the file's bytes against the digests listed for its file name.
    Verdict verify(const QString &filePath) const;
    // Checks bytes already read against the digests listed for the file name: the caller then
    // uses these very bytes, never the file again.
    Verdict verify(const QString &fileName, const QByteArray &bytes) const;

private:
    Table m_table;
};
