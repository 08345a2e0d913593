#include "TemporaryFile.h"

#include "sdk/Content.h"
#include "sdk/Factory.h"
#include "tool/IFacadePort.h"
#include "tool/thread/Thread.h"

#include <QFile>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(TemporaryFile)

TemporaryFile::TemporaryFile(QObject *parent) : QObject(parent) {}

TemporaryFile::~TemporaryFile() {
    deleteFile();
}

void TemporaryFile::createFile(const QString &filePath, bool exportPlainFile) {
    createFileFromContent(tavrel::Factory::get()->createContentFromFile(filePath.toStdString()), exportPlainFile);
}

void TemporaryFile::createFileFromContent(const std::shared_ptr<tavrel::Content> &content, bool exportPlainFile) {
    Thread::mustBeInTavrelThread(log().arg(u"void TemporaryFile::createFileFromContent(content, bool)"_s));
    if (!content)
        return;
    const bool encrypted = content->isFileEncrypted();
    const IFacadePort *port = IFacadePort::instance();
    const bool layerOn = port && port->filesEncrypted();
    QString copy;
    if (exportPlainFile || (layerOn && encrypted))
        copy = QString::fromStdString(content->exportPlainFile());
    if (!copy.isEmpty()) {
        setIsReadable(true);
        setFilePath(copy, true);
    } else {
        setIsReadable(!encrypted);
        setFilePath(QString::fromStdString(content->getFilePath()), false);
    }
}

void TemporaryFile::setFilePath(const QString &path, bool deleteOnRelease) {
    if (path == m_filePath)
        return;
    deleteFile();
    m_filePath = path;
    m_deleteOnRelease = deleteOnRelease;
    emit filePathChanged();
}

void TemporaryFile::deleteFile() {
    if (m_deleteOnRelease && !m_filePath.isEmpty())
        QFile::remove(m_filePath);
    m_deleteOnRelease = false;
    m_filePath.clear();
}

void TemporaryFile::setIsReadable(bool readable) {
    if (m_isReadable == readable)
        return;
    m_isReadable = readable;
    emit isReadableChanged();
}
