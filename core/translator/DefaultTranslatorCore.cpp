#include "DefaultTranslatorCore.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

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

// The QML files a module's qmldir names ("Button 1.0 view/Control/Button/Button.qml", "singleton
// DefaultStyle 1.0 view/Style/DefaultStyle.qml"): one read, where asking the resource system
// about each file in turn costs a fifth of a millisecond apiece.
bool readModuleFiles(const QString &folder, QStringList &files) {
    QFile qmldir(folder + u"/qmldir"_s);
    if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!qmldir.atEnd()) {
        const QList<QByteArray> words = qmldir.readLine().simplified().split(' ');
        if (words.size() >= 2 && words.last().endsWith(".qml"))
            files << folder + u'/' + QString::fromUtf8(words.last());
    }
    return true;
}

// A folder without a qmldir: every QML file under it.
QStringList walkFiles(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isFile() && info.suffix() == u"qml")
            files << info.filePath();
    }
    return files;
}
} // namespace

DefaultTranslatorCore::DefaultTranslatorCore(QObject *parent, const QString &screensFolder) : QTranslator(parent) {
    QStringList files;
    if (!readModuleFiles(screensFolder, files))
        files = walkFiles(screensFolder);
    for (const QString &file : std::as_const(files)) {
        const QFileInfo info(file);
        if (isOwnScreenFolder(info.path()))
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
        const QString line = u"Unable to find a translation. (context=%1, label=%2, disambiguation=%3)"_s.arg(
            QString::fromUtf8(context), QString::fromUtf8(sourceText),
            disambiguation ? QString::fromUtf8(disambiguation) : QString());
        // Once per identifier: a binding evaluated again on every change of what it reads asked
        // for the same text many times a second, and each line went through the whole log
        // pipeline (formatting, redaction, the writer) for nothing the first one had not said.
        const QMutexLocker locked(&m_reportedLock);
        if (!m_reported.contains(line)) {
            m_reported.insert(line);
            qDebug().noquote() << line;
        }
    }
    return text;
}
