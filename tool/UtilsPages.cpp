// The facade's helpers of file URLs (dialogs and drops), display names and headings.
#include "Utils.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString Utils::toLocalFile(const QVariant &url) {
    const QUrl asUrl = url.typeId() == QMetaType::QUrl ? url.toUrl() : QUrl(url.toString());
    if (asUrl.isLocalFile())
        return asUrl.toLocalFile();
    // A bare path (no scheme) is a path already; QUrl would read a "%" in it as an escape.
    const QString text = url.toString();
    if (asUrl.scheme().isEmpty() && text.startsWith(u'/'))
        return text;
    return QString();
}

QStringList Utils::localFilesOf(const QVariantList &urls) {
    QStringList paths;
    for (const QVariant &url : urls) {
        const QUrl asUrl = url.typeId() == QMetaType::QUrl ? url.toUrl() : QUrl(url.toString());
        // Only file: URLs: a bare text is no drop of a file, and no other scheme names one here.
        if (!asUrl.isLocalFile())
            continue;
        const QString path = asUrl.toLocalFile();
        if (QFileInfo(path).isFile())
            paths << path;
    }
    return paths;
}

QUrl Utils::fromLocalFile(const QString &path) {
    if (path.isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(path);
}

QString Utils::displayNameProblem(const QString &name) {
    const QString trimmed = name.trimmed();
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QCoreApplication::translate("Utils", "The display name cannot contain control characters.");
    }
    if (trimmed.size() > 128)
        return QCoreApplication::translate("Utils", "The display name can have at most 128 characters.");
    return QString();
}

QString Utils::capitalizeWords(const QString &text) {
    QString result = text;
    bool wordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (result.at(i).isLetter()) {
            if (wordStart)
                result[i] = result.at(i).toUpper();
            wordStart = false;
        } else {
            wordStart = result.at(i).isSpace();
        }
    }
    return result;
}
