#include "DefaultTranslatorCore.h"

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// Folders of platform variants: their files are not our screens.
bool isOwnScreenFolder(const QString &folder) {
    static const QStringList Selectors = {u"+linux"_s, u"+mac"_s, u"+windows"_s, u"+custom"_s, u"+5.9"_s};
    for (const QString &selector : Selectors) {
        if (folder.contains(selector))
            return false;
    }
    return true;
}
} // namespace

DefaultTranslatorCore::DefaultTranslatorCore(QObject *parent, const QString &screensFolder) : QTranslator(parent) {
    QDirIterator it(screensFolder, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isFile() || info.suffix() != u"qml")
            continue;
        if (isOwnScreenFolder(info.absolutePath()))
            m_contexts.insert(info.baseName());
    }
}

DefaultTranslatorCore::~DefaultTranslatorCore() = default;

QString DefaultTranslatorCore::translate(const char *context, const char *sourceText, const char *disambiguation,
                                         int n) const {
    if (!context)
        return QString();
    const QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    if (text.isEmpty() && m_contexts.contains(QString::fromUtf8(context))) {
        qDebug().noquote() << u"Unable to find a translation. (context=%1, label=%2, disambiguation=%3)"_s.arg(
            QString::fromUtf8(context), QString::fromUtf8(sourceText),
            disambiguation ? QString::fromUtf8(disambiguation) : QString());
    }
    return text;
}
