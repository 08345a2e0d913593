#include "RecorderModel.h"

#include "model/setting/SettingsModel.h"
#include "tool/Utils.h"
#include "tool/paths/Paths.h"
#include "tool/thread/Thread.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(RecorderModel)

namespace {

const QString kSavedTimeFormat = u"yyyy-MM-dd_hh-mm-ss-zzz"_s;

// The folder for recordings, made owner-only when this program creates it.
QString recordingsFolder() {
    const auto settings = SettingsModel::getInstance();
    QString folder = settings ? settings->getSavedCallsFolder() : Paths::getCapturesDirPath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace

RecorderModel::RecorderModel(std::shared_ptr<tavrel::Recorder> recorder, QObject *parent)
    : QObject(parent), m_recorder(std::move(recorder)) {
    Thread::mustBeInTavrelThread(getClassName());
}

RecorderModel::~RecorderModel() {
    if (m_recorder && m_recorder->getState() != tavrel::Recorder::State::Closed)
        m_recorder->close();
}

void RecorderModel::start() {
    start(QDateTime::currentDateTime());
}

void RecorderModel::start(const QDateTime &at) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    const QString name = u"vocal_%1.mka"_s.arg(at.toString(kSavedTimeFormat));
    bool free = false;
    const QString path = Utils::getSafeFilePath(u"%1%2"_s.arg(recordingsFolder(), name), &free);
    if (!free) {
        qWarning().noquote() << log().arg(u"Unable to create safe file path for: %1."_s.arg(name));
        emit errorChanged(u"Unable to create safe file path for : %1."_s.arg(name));
    } else if (m_recorder->open(Utils::appStringToCoreString(path)) < 0) {
        qWarning().noquote() << log().arg(u"Unable to open safe file path for: %1."_s.arg(name));
        emit errorChanged(u"Unable to open safe file path for : %1."_s.arg(name));
    } else if (m_recorder->start() < 0) {
        qWarning().noquote() << log().arg(u"Unable to start recording to : %1."_s.arg(name));
        emit errorChanged(u"Unable to start recording to : %1."_s.arg(name));
    }
    emit stateChanged();
    emit fileChanged();
}

void RecorderModel::pause() {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    m_recorder->pause();
    emit stateChanged();
}

void RecorderModel::stop() {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    m_recorder->close();
    emit stateChanged();
}

tavrel::Recorder::State RecorderModel::getState() const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    return m_recorder->getState();
}
int RecorderModel::getDuration() const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    return m_recorder->getDuration();
}
float RecorderModel::getCaptureVolume() const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    return m_recorder->getCaptureVolume();
}
QString RecorderModel::getFile() const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    return Utils::coreStringToAppString(m_recorder->getFile());
}

QStringList RecorderModel::splitSavedFilename(const QString &name) {
    const QStringList parts = name.split(u'_');
    if (parts.size() == 3 && parts[0] == u"vocal"_s && parts[1].split(u'-').size() == 3 &&
        parts[2].split(u'-').size() == 4)
        return parts;
    return {name};
}

bool RecorderModel::removeOwnRecording(const QString &path) {
    const QString prefix = u"[%1]: %2"_s.arg(QString::fromUtf8(gClassName));
    Thread::mustBeInTavrelThread(prefix.arg(QString::fromUtf8(Q_FUNC_INFO)));
    const QFileInfo file(path);
    // Compared once links are resolved: "…/captures/../x" or a link out of the folder is refused.
    const QString folder = QFileInfo(recordingsFolder()).canonicalFilePath();
    const bool own = file.isFile() && !folder.isEmpty() && file.canonicalPath() == folder &&
                     file.fileName().startsWith(u"vocal_"_s) && file.suffix() == u"mka"_s;
    if (!own) {
        qWarning().noquote() << prefix.arg(u"not a voice recording of ours, not removed"_s);
        return false;
    }
    if (!QFile::remove(file.canonicalFilePath())) {
        qWarning().noquote() << prefix.arg(u"voice recording could not be removed"_s);
        return false;
    }
    qInfo().noquote() << prefix.arg(u"discarded voice recording removed"_s);
    return true;
}

QDateTime RecorderModel::getDateTimeSavedFilename(const QString &name) {
    const QStringList parts = splitSavedFilename(name);
    if (parts.size() < 2)
        return QDateTime();
    return QDateTime::fromString(parts[1] + u'_' + parts[2], kSavedTimeFormat);
}
