// A codec shipped as a plug-in library fetched on demand: download, digest check, unpacking into
// the codecs folder, version file, then loading in the SDK thread; GUI thread (made in the SDK
// thread).
#pragma once

#include "core/media/PayloadTypeCore.h"
#include "model/tool/CodecDigestList.h"

#include <QSharedPointer>
#include <QString>
#include <memory>

class DownloadablePayloadTypeModel;

// Nothing in the program declares such a codec yet; the code that does creates the core and
// chooses between a first download and an update (shouldDownloadUpdate). Writing enabled or
// saving does nothing: the codec only exists in the SDK once loaded.
class DownloadablePayloadTypeCore : public PayloadTypeCore {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // The clock rate shown: downloadable codecs carry no receive format to read it from.
    static constexpr int DefaultClockRate = 8000;

    // SDK thread: a core linked to its model, then moved to the GUI thread. The checksum is the
    // archive's lower-case hexadecimal SHA-256; the install name the library's file name
    // (ending in ".so"); the trusted list vouches for the library itself before it is loaded.
    static QSharedPointer<DownloadablePayloadTypeCore>
    create(Family family, const QString &mimeType, const QString &encoderDescription, const QString &downloadUrl,
           const QString &installName, const QString &checksum, CodecDigestList trusted = CodecDigestList::shipped());
    DownloadablePayloadTypeCore(Family family, const QString &mimeType, const QString &encoderDescription,
                                const QString &downloadUrl, const QString &installName, const QString &checksum,
                                CodecDigestList trusted = CodecDigestList::shipped());
    ~DownloadablePayloadTypeCore() override;

    void setSelf(const QSharedPointer<DownloadablePayloadTypeCore> &me);

    // Fetches the archive (https only), checks it, unpacks the library under its install name
    // (followed by ".in" for an update, which the next start moves into place) and writes the
    // version file; ends with extractSuccess (then loaded), downloadError or extractError.
    Q_INVOKABLE void downloadAndExtract(bool isUpdate = false);
    // True when an installed codec's version file cannot be read or names another address.
    bool shouldDownloadUpdate() const;

    QString getDownloadUrl() const { return m_downloadUrl; }
    QString getInstallName() const { return m_installName; }
    // The codecs folder path followed by the MIME type and ".txt".
    QString versionFilePath() const;

signals:
    void extractSuccess(QString filePath);
    void downloadError();
    void extractError();
    void loaded(bool success);

private:
    QString m_downloadUrl;
    QString m_installName;
    QString m_checksum;
    std::shared_ptr<DownloadablePayloadTypeModel> m_downloadableModel;
    QSharedPointer<SafeConnection<DownloadablePayloadTypeCore, DownloadablePayloadTypeModel>> m_downloadableLink;
};
