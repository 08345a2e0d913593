// The application object's fonts: the resources' families registered (in the constructor, or on
// a thread of their own beside the first window's compile), and the colour emoji family behind
// each of them.
#include "app/App.h"
#include "tool/constants/Constants.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QResource>

using namespace Qt::StringLiterals;

namespace {
const QStringList FontDirectories = {u":/font/"_s, u":/emoji/font/"_s, u":/linux/font/"_s};
// The one-colour emoji family of the resources, which the colour one falls back to.
const QString EmojiFallbackFamily = u"Noto Emoji"_s;

// Registers a font of the resources. One stored uncompressed (all of ours: font files do not
// compress) is handed over in place: the resources live as long as the process, so the font
// database needs no copy of its bytes, and only the parts of the file that are read get paged
// in. Any other is read as a file.
int addResourceFont(const QString &path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
    return QFontDatabase::addApplicationFont(path);
}
} // namespace

void App::setStartWorkAside(bool aside) {
    s_startWorkAside = aside;
}

void App::awaitFonts() {
    if (m_fontsLoading.valid())
        m_fontsLoading.get();
}

void App::initFonts() {
    qInfo().noquote() << log().arg(u"Loading Fonts"_s);
    QStringList families;
    QStringList refused;
    for (const QString &folder : FontDirectories) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const int id = addResourceFont(path);
            if (id < 0) {
                // Licence texts sit beside the fonts and are expected to be refused.
                if (!QFileInfo(path).fileName().startsWith(u"LICENSE"_s))
                    refused << path;
                continue;
            }
            families << QFontDatabase::applicationFontFamilies(id);
        }
    }
    families.removeDuplicates();
    qInfo().noquote() << log().arg(u"Font families loaded:\n\t"_s + families.join(u"\n\t"_s));
    // The style falls back to the next family (and Qt to the system's); one line says why.
    if (!refused.isEmpty())
        qWarning().noquote() << log().arg(u"Fonts not loaded, their families fall back: %1"_s.arg(refused.join(u", "_s)));
    const QString colourFamily = QString::fromLatin1(Constants::DefaultEmojiFont);
    const QString emojiFamily = checkEmojiFont(colourFamily) ? colourFamily : EmojiFallbackFamily;
    families.removeAll(colourFamily);
    families.removeAll(EmojiFallbackFamily);
    drawEmojiWith(families, emojiFamily);
}

void App::drawEmojiWith(const QStringList &textFamilies, const QString &emojiFamily) {
    if (!QFontDatabase::hasFamily(emojiFamily))
        return;
    for (const QString &family : textFamilies)
        if (!QFont::substitutes(family).contains(emojiFamily, Qt::CaseInsensitive))
            QFont::insertSubstitution(family, emojiFamily);
}

bool App::checkEmojiFont(const QString &colourFamily) {
    if (QFontDatabase::hasFamily(colourFamily))
        return true;
    const QString fallback = QFontDatabase::hasFamily(EmojiFallbackFamily) ? EmojiFallbackFamily : QString();
    if (!fallback.isEmpty())
        QFont::insertSubstitution(colourFamily, fallback);
    const QString drawnWith = fallback.isEmpty() ? u"the system's fonts"_s : u"\"%1\""_s.arg(fallback);
    qWarning().noquote() << u"[App]: Colour emoji font \"%1\" not found (install fonts-noto-color-emoji): emoji are "
                            u"drawn with %2"_s.arg(colourFamily, drawnWith);
    return false;
}
