// A catalogue translator that logs the identifiers of the program's own screens it lacks; GUI thread.
#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QTranslator>

// The screens pass identifiers to qsTr, so a missing entry shows the raw identifier. Each
// instance learns the program's translation contexts (the base names of the QML files under the
// screens' resource folder) when it is made, and logs at debug level, once per identifier, a
// look-up of such a context that its catalogue cannot answer. Contexts of Qt's own components are
// never logged. Texts are looked up from any thread.
class DefaultTranslatorCore : public QTranslator {
    Q_OBJECT

public:
    // The folder of the program's QML module: its qmldir names the files. Only that folder is
    // read: the whole resource tree holds thousands of other files (emoji, icons, sounds), and
    // walking it was a visible part of the start-up.
    static inline const QString ScreensFolder = QStringLiteral(":/qt/qml/Tavrel");

    explicit DefaultTranslatorCore(QObject *parent = nullptr, const QString &screensFolder = ScreensFolder);
    ~DefaultTranslatorCore() override;

    // The catalogue's text, or an empty text; a null context is never looked up.
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;

    const QSet<QString> &knownContexts() const { return m_contexts; }

private:
    QSet<QString> m_contexts;
    mutable QMutex m_reportedLock;
    mutable QSet<QString> m_reported; // the lines logged, one per missing identifier
};
