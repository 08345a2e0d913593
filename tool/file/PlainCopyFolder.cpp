#include "PlainCopyFolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

QString PlainCopyFolder::path() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QCoreApplication::applicationName() + u"-plain"_s);
}

QString PlainCopyFolder::prepare() {
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning().noquote() << u"[PlainCopyFolder] cannot make the folder of plain copies"_s;
        return {};
    }
    struct stat info {};
    // lstat: a link in its place is refused, never followed.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        qWarning().noquote() << u"[PlainCopyFolder] the folder of plain copies is not ours: no plain copies"_s;
        return {};
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    // Copies a killed run left behind.
    QDir dir(folder);
    const auto leftovers = dir.entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : leftovers)
        dir.remove(name);
    return folder;
}
