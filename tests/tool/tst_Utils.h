// The UI facade's test class and what its files share: a temporary folder, small images and
// times in Europe/Paris; test thread.
#pragma once

#include "tool/IFacadePort.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/paths/Paths.h"
#include "tool/thread/SafeObject.h"

#include <QtTest>

#include <QBuffer>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImageWriter>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// The static helpers of the UI facade, in the Europe/Paris time zone and an English locale.
class TestUtils : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString file(const QString &name, const QByteArray &content = QByteArray()) {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(content);
        return path;
    }

    static QByteArray png(int width = 4, int height = 3) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // A GIF of the given number of frames, written by hand (Qt reads GIF but does not write it):
    // a 1x1 logical screen with a 2-colour global table and one LZW-coded frame per image.
    static QByteArray gif(int frames) {
        QByteArray bytes("GIF89a");
        bytes += QByteArray::fromHex("01000100800000"); // 1x1, global table of 2 colours
        bytes += QByteArray::fromHex("000000ffffff");
        bytes += QByteArray::fromHex("21ff0b4e45545343415045322e300301000000"); // loop forever
        for (int i = 0; i < frames; ++i) {
            bytes += QByteArray::fromHex("21f904000a0000" "00");           // 0.1 s per frame
            bytes += QByteArray::fromHex("2c000000000100010000");        // image descriptor
            bytes += QByteArray::fromHex("02024c0100");                  // LZW data: one pixel
        }
        bytes += ';';
        return bytes;
    }

    static QDateTime paris(int y, int mo, int d, int h, int mi, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Europe/Paris"));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // --- Dates, times and durations
    void formatElapsedTime_data();
    void formatElapsedTime();
    void formatDate_data();
    void formatDate();
    void formatDateElapsedTime_data();
    void formatDateElapsedTime();
    void formatDuration_data();
    void formatDuration();
    void dateTexts();
    void secsTo_data();
    void secsTo();
    void dateTests();
    void dateArithmetic();
    void createDateTime_data();
    void createDateTime();
    void offsettedUtc();

    // --- Names, initials and small text tests
    void initials_data();
    void initials();
    void nameParts_data();
    void nameParts();
    void personName_data();
    void personName();
    void boldTextPart_data();
    void boldTextPart();
    void richFormat_data();
    void richFormat();
    void richFormatOptions_data();
    void richFormatOptions();
    void richFormatMentions_data();
    void richFormatMentions();
    void richFormatHostile_data();
    void richFormatHostile();
    void onlyEmojis_data();
    void onlyEmojis();
    void emptyMessage_data();
    void emptyMessage();
    void addressToDisplay();
    void securityLetters();
    void textTests_data();
    void textTests();
    void stringMatchFormat();
    void decodeJwtPayload_data();
    void decodeJwtPayload();
    void emojiCodepoints_data();
    void emojiCodepoints();
    void ephemeralTime_data();
    void ephemeralTime();

    // --- Numbers, parties and products
    void numbersAndParties();
    void constants();
    void displayNameProblem_data();
    void displayNameProblem();
    void capitalizeWords_data();
    void capitalizeWords();

    // --- Files, avatars and images
    void safeFilePath();
    void savedFilename();
    void avatar();
    void checksum();
    void vcard();
    void vcardNames_data();
    void vcardNames();
    void image();
    void iconAsPng();
    void fileKinds_data();
    void fileKinds();
    void filename_data();
    void filename();
    void captureFolder();

    // --- Desktop helpers, through URL handlers in place of the desktop
    void shareByEmail_data();
    void shareByEmail();
    void openNativeDialog();
    void clipboardAndCursor();
    void randomIndex();

    // --- Countries, with the program's catalogues
    void countryName_data();
    void countryName();
    void countryCatalogues_data();
    void countryCatalogues();
    void catalogueTextsWithCounts_data();
    void catalogueTextsWithCounts();

    // --- Shared-pointer factory and SDK strings
    void makeQObjectPtrForwardsArgumentsWithoutParent();
    void lastOwnerDefersDeletion();
    void releasedInAnotherThreadIsDeletedInItsOwn();
    void sdkStringRoundTrip();

    // --- Links from shown text
    void openExternalLink_data();
    void openExternalLink();

    // --- The application behind the facade
    void withoutApplicationNothingIsReached();
    void callsWindowTakesOnlyCallHandles_data();
    void callsWindowTakesOnlyCallHandles();
    void createCallTakesTheChosenEncryption_data();
    void createCallTakesTheChosenEncryption();
};
