#include "ChatDownloadName.h"

#include "model/setting/SettingsModel.h"
#include "tool/Utils.h"
#include "tool/paths/Paths.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype kMaxNameBytes = 255;

// The text cut to at most max UTF-8 bytes, on a character boundary.
QString cutToBytes(const QString &text, qsizetype max) {
    QString cut = text;
    while (!cut.isEmpty() && cut.toUtf8().size() > max)
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
    return cut;
}
} // namespace

QString ChatDownloadName::downloadFolder() {
    const auto settings = SettingsModel::getInstance();
    QString folder = settings ? settings->getDownloadFolder() : QString();
    if (folder.isEmpty())
        folder = Paths::getDownloadDirPath();
    folder = QDir::cleanPath(folder);
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString ChatDownloadName::safeName(const QString &announced) {
    const QString name = announced.trimmed();
    const QString fallback = QString::fromLatin1(kFallbackName);
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/') || name.contains(u'\\'))
        return fallback;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == QChar(0x2028) ||
            c == QChar(0x2029))
            return fallback;
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    // Too long: the base is cut, a short suffix ("pdf", "tar.gz") is kept.
    const QFileInfo info(name);
    const QString suffix = info.completeSuffix();
    if (!suffix.isEmpty() && suffix.toUtf8().size() < 32)
        return cutToBytes(info.baseName(), kMaxNameBytes - 1 - suffix.toUtf8().size()) + u'.' + suffix;
    return cutToBytes(name, kMaxNameBytes);
}

bool ChatDownloadName::isInFolder(const QString &path, const QString &folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty() || path.isEmpty())
        return false;
    const QFileInfo file(path);
    // A file that exists is judged by where it really is (a link in the folder to a file
    // elsewhere is not in it); a name to be made by its folder's real place.
    const QString parent = file.exists() ? QFileInfo(file.canonicalFilePath()).absolutePath()
                                         : QFileInfo(file.absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == canonicalFolder;
}

QString ChatDownloadName::pathInFolder(const QString &folder, const QString &announced) {
    QString base = QDir::cleanPath(folder);
    if (!base.endsWith(u'/'))
        base += u'/';
    bool free = false;
    const QString path = Utils::getSafeFilePath(base + safeName(announced), &free);
    if (!free || path.isEmpty() || !isInFolder(path, folder))
        return {};
    return path;
}
