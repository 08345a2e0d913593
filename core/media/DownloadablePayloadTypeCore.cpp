#include "DownloadablePayloadTypeCore.h"

#include "model/media/DownloadablePayloadTypeModel.h"
#include "tool/Utils.h"
#include "tool/file/FileDownloader.h"
#include "tool/file/FileExtractor.h"
#include "tool/paths/Paths.h"
#include "tool/thread/Thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QLibrary>
#include <QSaveFile>
#include <QUrl>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(DownloadablePayloadTypeCore)

QSharedPointer<DownloadablePayloadTypeCore>
DownloadablePayloadTypeCore::create(Family family, const QString &mimeType, const QString &encoderDescription,
                                    const QString &downloadUrl, const QString &installName, const QString &checksum,
                                    CodecDigestList trusted) {
    QSharedPointer<DownloadablePayloadTypeCore> core(
        new DownloadablePayloadTypeCore(family, mimeType, encoderDescription, downloadUrl, installName, checksum,
                                        std::move(trusted)),
        &QObject::deleteLater);
    core->setSelf(core);
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

DownloadablePayloadTypeCore::DownloadablePayloadTypeCore(Family family, const QString &mimeType,
                                                         const QString &encoderDescription, const QString &downloadUrl,
                                                         const QString &installName, const QString &checksum,
                                                         CodecDigestList trusted)
    : m_downloadUrl(downloadUrl), m_installName(installName), m_checksum(checksum) {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    m_downloadableModel = Utils::makeQObject_ptr<DownloadablePayloadTypeModel>(std::move(trusted));
    m_family = family;
    m_mimeType = mimeType;
    m_enabled = false;
    m_downloadable = true;
    m_encoderDescription = encoderDescription;
    m_clockRate = DefaultClockRate;
}

DownloadablePayloadTypeCore::~DownloadablePayloadTypeCore() {
    Thread::mustBeInMainThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    m_downloadableLink.reset();
    m_downloadableModel.reset();
}

void DownloadablePayloadTypeCore::setSelf(const QSharedPointer<DownloadablePayloadTypeCore> &me) {
    m_downloadableLink =
        SafeConnection<DownloadablePayloadTypeCore, DownloadablePayloadTypeModel>::create(me, m_downloadableModel);
    const QWeakPointer<SafeConnection<DownloadablePayloadTypeCore, DownloadablePayloadTypeModel>> link =
        m_downloadableLink;
    connect(this, &DownloadablePayloadTypeCore::extractSuccess, this, [this, link](const QString &filePath) {
        if (const auto strong = link.toStrongRef())
            strong->invokeToModel([model = std::weak_ptr<DownloadablePayloadTypeModel>(m_downloadableModel), filePath] {
                if (const auto m = model.lock())
                    m->loadLibrary(filePath);
            });
    }, Qt::DirectConnection);
    m_downloadableLink->connectFromModel(&DownloadablePayloadTypeModel::loaded, [this, link](bool success) {
        if (const auto strong = link.toStrongRef())
            strong->invokeToCore([this, success] { emit loaded(success); });
    });
}

QString DownloadablePayloadTypeCore::versionFilePath() const {
    return Paths::getCodecsDirPath() + m_mimeType + u".txt"_s;
}

void DownloadablePayloadTypeCore::downloadAndExtract(bool isUpdate) {
    Thread::mustBeInMainThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (m_checksum.isEmpty()) {
        qWarning().noquote() << log().arg(u"No checksum for `%1`: nothing downloaded"_s.arg(m_mimeType));
        emit downloadError();
        return;
    }
    // A library runs inside the process: its archive comes over a verified connection only.
    const QUrl url(m_downloadUrl);
    if (url.scheme() != u"https"_s || url.host().isEmpty()) {
        qWarning().noquote() << log().arg(u"Refused codec download from a non-https address"_s);
        emit downloadError();
        return;
    }
    if (!FileDownloader::isBareName(m_installName) || !QLibrary::isLibrary(m_installName)) {
        qWarning().noquote() << log().arg(u"Refused codec install name `%1`"_s.arg(m_installName));
        emit downloadError();
        return;
    }
    qInfo().noquote() << log().arg(u"Downloading `%1` codec…"_s.arg(m_mimeType));
    const QString folder = Paths::getCodecsDirPath();
    // Only the user may put a library there.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString versionFile = versionFilePath();

    auto *downloader = new FileDownloader(this);
    downloader->setUrl(url);
    downloader->setDownloadFolder(folder);
    auto *extractor = new FileExtractor(downloader);
    extractor->setExtractFolder(folder);
    extractor->setExtractName(m_installName + (isUpdate ? u".in"_s : QString()));

    connect(downloader, &FileDownloader::downloadFinished, this, [this, downloader, extractor](const QString &path) {
        extractor->setFile(path);
        const QString digest = Utils::getFileChecksum(path);
        if (digest != m_checksum) {
            qWarning().noquote() << log().arg(u"File cannot be downloaded : Bad checksum : %1"_s.arg(digest));
            downloader->remove();
            downloader->deleteLater();
            emit downloadError();
            return;
        }
        extractor->extract();
    });
    connect(downloader, &FileDownloader::downloadFailed, this, [this, downloader] {
        downloader->deleteLater();
        emit downloadError();
    });
    connect(extractor, &FileExtractor::extractFinished, this, [this, downloader, extractor, versionFile] {
        // Written under a temporary name and renamed into place: never half a version file.
        QSaveFile version(versionFile);
        if (!version.open(QIODevice::WriteOnly)) {
            qWarning().noquote() << log().arg(u"Unable to write codec version in: `%1`."_s.arg(versionFile));
            emit extractError();
        } else if (version.write(m_downloadUrl.toUtf8()) != m_downloadUrl.toUtf8().size() || !version.commit()) {
            qWarning().noquote() << log().arg(u"Unable to write codec version in: `%1`."_s.arg(versionFile));
            extractor->remove();
            QFile::remove(versionFile);
            emit extractError();
        } else {
            emit extractSuccess(extractor->getExtractFolder() + u'/' + extractor->getExtractName());
        }
        downloader->remove();
        downloader->deleteLater();
    });
    connect(extractor, &FileExtractor::extractFailed, this, [this, downloader] {
        downloader->remove();
        downloader->deleteLater();
        emit extractError();
    });
    downloader->download();
}

bool DownloadablePayloadTypeCore::shouldDownloadUpdate() const {
    const QString versionFile = versionFilePath();
    if (!QFileInfo::exists(versionFile) && !QFileInfo::exists(Paths::getCodecsDirPath() + m_installName)) {
        qInfo().noquote() << log().arg(u"Codec `%1` is not installed."_s.arg(versionFile));
        return false;
    }
    QFile file(versionFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << log().arg(u"Codec `%1` : unable to read codec version, attempting download."_s.arg(versionFile));
        return true;
    }
    if (QString::fromUtf8(file.readAll()).compare(m_downloadUrl, Qt::CaseInsensitive) == 0) {
        qInfo().noquote() << log().arg(u"Codec `%1` is installed and up to date."_s.arg(versionFile));
        return false;
    }
    return true;
}
