#include "sdk/FileLayer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavrel {

namespace {
std::shared_ptr<FileLayer> &current() {
    static std::shared_ptr<FileLayer> layer = std::make_shared<FileLayer>();
    return layer;
}
} // namespace

std::optional<std::string> FileLayer::read(const std::string &path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data.toStdString();
}

bool FileLayer::write(const std::string &path, const std::string &content) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content.data(), qint64(content.size())) != qint64(content.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool FileLayer::exists(const std::string &path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

bool FileLayer::isWritable(const std::string &path) {
    const QFileInfo info(QString::fromStdString(path));
    if (info.exists())
        return info.isFile() && info.isWritable();
    const QFileInfo dir(info.absolutePath());
    return dir.isDir() && dir.isWritable();
}

std::shared_ptr<FileLayer> FileLayer::instance() {
    return current();
}

void FileLayer::setInstance(std::shared_ptr<FileLayer> layer) {
    current() = layer ? std::move(layer) : std::make_shared<FileLayer>();
}

} // namespace tavrel
