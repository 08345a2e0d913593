#include "RecordingCore.h"

#include "tool/thread/Thread.h"

#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QTemporaryFile>
#include <QTimeZone>
#include <cstdio>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(RecordingCore)

QSharedPointer<RecordingCore> RecordingCore::create(const QFileInfo &info, int duration, bool isVideo, bool isValid,
                                                    const QString &displayName) {
    QSharedPointer<RecordingCore> core(new RecordingCore(info), &QObject::deleteLater);
    core->m_duration = duration;
    core->m_isVideo = isVideo;
    core->m_isValid = isValid;
    if (!displayName.isEmpty())
        core->m_displayName = displayName;
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

RecordingCore::RecordingCore(const QFileInfo &info) {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    m_filePath = info.absoluteFilePath();
    m_fileName = info.fileName();
    const QDateTime birth = info.fileTime(QFileDevice::FileBirthTime);
    m_dateTime = birth.isValid() ? birth : info.fileTime(QFileDevice::FileModificationTime);
    parseFileName();
}

RecordingCore::~RecordingCore() {
    Thread::mustBeInMainThread(u"~RecordingCore"_s);
}

const QRegularExpression &RecordingCore::nameRegexp() {
    static const QRegularExpression regexp(uR"(^(?:[A-Za-z]+_)?(\d{4}-\d{2}-\d{2})_(\d{2}-\d{2}-\d{2})(?:-\d+)?_?(.*)$)"_s);
    return regexp;
}

void RecordingCore::parseFileName() {
    const QString base = QFileInfo(m_filePath).completeBaseName();
    const auto match = nameRegexp().match(base);
    if (!match.hasMatch()) {
        m_displayName = base;
        return;
    }
    QDateTime stamp = QDateTime::fromString(match.captured(1) + u'_' + match.captured(2), u"yyyy-MM-dd_hh-mm-ss"_s);
    if (stamp.isValid()) {
        stamp.setTimeZone(QTimeZone::systemTimeZone());
        m_dateTime = stamp;
    }
    const QString rest = match.captured(3);
    const qsizetype underscore = rest.lastIndexOf(u'_');
    m_partyName = underscore >= 0 ? rest.left(underscore) : rest;
    if (m_partyName.isEmpty() && underscore >= 0)
        m_partyName = rest.mid(underscore + 1);
    m_displayName = m_partyName.isEmpty() ? base : m_partyName;
}

QString RecordingCore::buildDurationString(int ms) {
    const int s = ms / 1000;
    const int h = s / 3600;
    const int m = (s - h * 3600) / 60;
    const int sec = s - (s / 60) * 60;
    if (ms < 3600000)
        return u"%1:%2"_s.arg(m, 2, 10, QChar(u'0')).arg(sec, 2, 10, QChar(u'0'));
    return u"%1:%2:%3"_s.arg(h).arg(m, 2, 10, QChar(u'0')).arg(sec, 2, 10, QChar(u'0'));
}

void RecordingCore::setDisplayName(const QString &name) {
    if (name.isEmpty() || name == m_displayName)
        return;
    m_displayName = name;
    emit displayNameChanged();
}

void RecordingCore::setMediaInfo(int duration, bool isVideo, bool isValid) {
    if (duration == m_duration && isVideo == m_isVideo && isValid == m_isValid)
        return;
    m_duration = duration;
    m_isVideo = isVideo;
    m_isValid = isValid;
    emit mediaInfoChanged();
}

bool RecordingCore::removeFile() {
    Thread::mustBeInMainThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    QFile file(m_filePath);
    if (!file.exists() || file.remove()) {
        emit removed();
        return true;
    }
    qWarning().noquote() << log().arg(u"Unable to delete %1 : %2"_s.arg(m_filePath, file.errorString()));
    return false;
}

bool RecordingCore::exportTo(const QString &destinationPath) {
    Thread::mustBeInMainThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (destinationPath.isEmpty())
        return false;
    const QFileInfo destination(destinationPath);
    const QString target = destination.isDir() ? QDir(destination.absoluteFilePath()).filePath(m_fileName)
                                               : destination.absoluteFilePath();
    const QString ownCanonical = QFileInfo(m_filePath).canonicalFilePath();
    if (!ownCanonical.isEmpty() && QFileInfo(target).canonicalFilePath() == ownCanonical)
        return true;
    // Staged beside the target so that the rename stays on one file system; a failure at any
    // step leaves the old target as it was. The staging file is made under a name nobody else
    // picked, owner-only from its creation: a link or file planted under a fixed name is never
    // written through.
    QTemporaryFile staging(QFileInfo(target).absolutePath() + u"/.XXXXXX.export.tmp"_s);
    staging.setAutoRemove(true);
    QFile source(m_filePath);
    bool copied = staging.open() && source.open(QIODevice::ReadOnly);
    while (copied && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        copied = !chunk.isEmpty() && staging.write(chunk) == chunk.size();
    }
    copied = copied && staging.flush() &&
             std::rename(QFile::encodeName(staging.fileName()).constData(), QFile::encodeName(target).constData()) == 0;
    if (copied)
        staging.setAutoRemove(false);
    if (!copied) {
        qWarning().noquote() << log().arg(u"Unable to export %1 to %2"_s.arg(m_filePath, target));
        emit exportFailed(m_filePath);
        return false;
    }
    return true;
}
