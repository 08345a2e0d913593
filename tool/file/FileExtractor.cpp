#include "FileExtractor.h"

#include "tool/file/FileDownloader.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(FileExtractor)

FileExtractor::FileExtractor(QObject *parent) : QObject(parent) {}

FileExtractor::~FileExtractor() {
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
        delete m_process.data();
    }
    if (m_output.isOpen())
        m_output.close();
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

void FileExtractor::setFile(const QString &file) {
    if (m_extracting) {
        qWarning().noquote() << log().arg(u"Unable to set file, a file is extracting."_s);
        return;
    }
    if (m_file == file)
        return;
    m_file = file;
    emit fileChanged(file);
}

void FileExtractor::setExtractFolder(const QString &folder) {
    if (m_extracting) {
        qWarning().noquote() << log().arg(u"Unable to set extract folder, a file is extracting."_s);
        return;
    }
    if (m_extractFolder == folder)
        return;
    m_extractFolder = folder;
    emit extractFolderChanged(folder);
}

void FileExtractor::setExtractName(const QString &name) {
    if (m_extracting) {
        qWarning().noquote() << u"Unable to set extract name, a file is extracting."_s;
        return;
    }
    if (m_extractName == name)
        return;
    m_extractName = name;
    emit extractNameChanged(name);
}

void FileExtractor::extract() {
    if (m_extracting) {
        qWarning().noquote() << log().arg(u"Unable to extract file. Already extracting!"_s);
        return;
    }
    m_failed = false;
    setExtracting(true);
    if (!QFileInfo(m_file).isReadable()) {
        fail(u"Unable to extract file with bzip2: `%1` (code: -1)."_s.arg(m_file));
        return;
    }
    const QString name = m_extractName.isEmpty() ? QFileInfo(m_file).completeBaseName() : m_extractName;
    // The name is used as it is, inside the folder: a path or "." and ".." are refused.
    if (!FileDownloader::isBareName(name)) {
        fail(u"Unable to extract file `%1`: `%2` is no file name."_s.arg(m_file, name));
        return;
    }
    const QString folderPart = QDir::cleanPath(m_extractFolder) + u'/';
    m_destination = folderPart + name;
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(Program));
    if (program.isEmpty()) {
        fail(u"Unable to extract file `%1`. bzip2 is unavailable, please install it."_s.arg(m_file));
        return;
    }
    const QString temporary = folderPart + u'.' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".part"_s;
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0 || !m_output.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
            QFile::remove(temporary);
        }
        fail(u"Could not write into `%1`."_s.arg(m_destination));
        return;
    }
    m_temporary = temporary;
    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments({u"-dc"_s, u"--"_s, m_file});
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, &FileExtractor::onOutput);
    connect(m_process, &QProcess::finished, this, &FileExtractor::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(u"Unable to extract file `%1`. bzip2 is unavailable, please install it."_s.arg(m_file));
    });
    m_process->start();
}

void FileExtractor::onOutput() {
    if (!m_process || m_failed)
        return;
    const QByteArray data = m_process->readAllStandardOutput();
    if (m_output.size() + data.size() > m_maxBytes) {
        fail(u"Unable to extract file `%1`: its content is above the %2 bytes allowed."_s.arg(m_file).arg(m_maxBytes));
        return;
    }
    if (m_output.write(data) != data.size())
        fail(u"Could not write into `%1`."_s.arg(m_destination));
}

void FileExtractor::onFinished(int exitCode, QProcess::ExitStatus status) {
    if (m_failed)
        return;
    onOutput();
    if (m_failed)
        return;
    if (status != QProcess::NormalExit) {
        fail(u"Could not write into `%1`."_s.arg(m_destination));
        return;
    }
    if (exitCode != 0) {
        fail(u"Unable to extract file with bzip2: `%1` (code: %2)."_s.arg(m_file).arg(exitCode));
        return;
    }
    m_output.close();
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_destination).constData()) != 0 ||
        !QFileInfo::exists(m_destination)) {
        fail(u"Could not write into `%1`."_s.arg(m_destination));
        return;
    }
    m_temporary.clear();
    m_readBytes = m_totalBytes;
    emit readBytesChanged(m_readBytes);
    end();
    emit extractFinished();
}

void FileExtractor::fail(const QString &reason) {
    if (m_failed)
        return;
    m_failed = true;
    qWarning().noquote() << log().arg(reason);
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (m_output.isOpen())
        m_output.close();
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    m_temporary.clear();
    end();
    emit extractFailed();
}

void FileExtractor::end() {
    if (m_process) {
        m_process->deleteLater();
        m_process = nullptr;
    }
    setExtracting(false);
}

bool FileExtractor::remove() {
    if (m_destination.isEmpty() || m_extracting || !QFileInfo::exists(m_destination))
        return false;
    return QFile::remove(m_destination);
}

void FileExtractor::setExtracting(bool extracting) {
    if (m_extracting == extracting)
        return;
    m_extracting = extracting;
    emit extractingChanged(extracting);
}
