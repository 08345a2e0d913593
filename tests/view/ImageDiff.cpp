/*
 * Compares two picture files pixel by pixel for QML callers, and looks up or replaces reference
 * files, with no state kept between calls.
 */
#include "ImageDiff.h"

#include <QFile>
#include <QImage>
#include <QtGlobal>

double ImageDiff::difference(const QString &rendered, const QString &reference, int channelTolerance) const {
    // One 32-bit format for both lets the loop read scan lines as QRgb, whatever the files' own
    // formats.
    const QImage a = QImage(rendered).convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage(reference).convertToFormat(QImage::Format_ARGB32);
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = lineA[x];
            const QRgb pb = lineB[x];
            // The limit itself still passes: with a tolerance of 8, a channel off by 8 matches and
            // one off by 9 counts the pixel, once however many channels differ.
            if (qAbs(qRed(pa) - qRed(pb)) > channelTolerance || qAbs(qGreen(pa) - qGreen(pb)) > channelTolerance ||
                qAbs(qBlue(pa) - qBlue(pb)) > channelTolerance || qAbs(qAlpha(pa) - qAlpha(pb)) > channelTolerance)
                ++differing;
        }
    }
    return double(differing) / double(qint64(a.width()) * a.height());
}

bool ImageDiff::exists(const QString &path) const {
    return QFile::exists(path);
}

bool ImageDiff::adopt(const QString &rendered, const QString &reference) const {
    // QFile::copy does not overwrite an existing file, so the old reference goes first; having
    // none yet is fine.
    QFile::remove(reference);
    return QFile::copy(rendered, reference);
}
