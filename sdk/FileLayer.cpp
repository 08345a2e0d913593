/*
 * Reads whole files and replaces them through the vxkt_file calls, while QFile and QFileInfo
 * answer questions about paths. A write fills a temporary beside the target, syncs and closes it,
 * and only then renames it over the target; removeLeftoverTemporary() derives the same name to
 * clear up after an interrupted write. Callers share one layer through instance(), which
 * setInstance() swaps.
 */
#include "sdk/FileLayer.h"

#include <QFile>
#include <QFileInfo>

#include "sdk/vfs/VxktFile.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace tavrel {

namespace {
// Returned by reference so that setInstance() can replace the pointer; callers of instance() hold
// a copy, which keeps a replaced layer alive.
std::shared_ptr<FileLayer> &current() {
    static std::shared_ptr<FileLayer> layer = std::make_shared<FileLayer>();
    return layer;
}
} // namespace

std::optional<std::string> FileLayer::read(const std::string &path) {
    vxkt_file *file = vxkt_file_open(nullptr, path.c_str(), "r");
    if (!file)
        return std::nullopt;
    const int64_t size = vxkt_file_size(file);
    std::string data(size > 0 ? size_t(size) : 0, '\0');
    // An empty file needs no read; a negative size or a short read gives nullopt instead of
    // partial content.
    const bool complete = size >= 0 && (size == 0 || vxkt_file_read(file, data.data(), data.size(), 0) == size);
    const bool closed = vxkt_file_close(file) == 0;
    if (!complete || !closed)
        return std::nullopt;
    return data;
}

bool FileLayer::write(const std::string &path, const std::string &content) {
    // The temporary keeps the file's suffix so that the default file system decides on it as
    // it would on the file itself (media types may stay plain, everything else is encrypted).
    const std::string temporary = temporaryPathFor(path);
    vxkt_file *file = vxkt_file_open(nullptr, temporary.c_str(), "w");
    if (!file)
        return false;
    const bool written =
        content.empty() || vxkt_file_write(file, content.data(), content.size(), 0) == int64_t(content.size());
    const bool synced = written && vxkt_file_sync(file) == 0;
    const bool closed = vxkt_file_close(file) == 0;
    if (!synced || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string FileLayer::temporaryPathFor(const std::string &path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The dot must lie in the file's name and not start it: "/a.d/file" (dot 2, slash 4) and
    // "/a/.conf" (dot 3, slash 2) both get a plain ".tmp".
    const bool hasSuffix = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return hasSuffix ? path + ".tmp" + path.substr(dot) : path + ".tmp";
}

void FileLayer::removeLeftoverTemporary(const std::string &path) {
    static std::mutex mutex;
    static std::set<std::string> started;
    {
        const std::lock_guard lock(mutex);
        if (path.empty() || !started.insert(path).second)
            return;
    }
    const QString temporary = QString::fromStdString(temporaryPathFor(path));
    const QFileInfo info(temporary);
    // isFile() follows links, so a dangling link is caught by isSymLink() alone.
    if (info.isSymLink() || info.isFile())
        QFile::remove(temporary);
}

bool FileLayer::exists(const std::string &path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

bool FileLayer::isWritable(const std::string &path) {
    const QFileInfo info(QString::fromStdString(path));
    if (info.exists())
        return info.isFile() && info.isWritable();
    // A missing file is judged by its folder, which must exist already.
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
