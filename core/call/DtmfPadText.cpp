/*
 * Filters keypad input down to a fixed set of tone characters and builds the history markup from
 * those alone. Both the paste filter and the history rest on the same character set.
 */
#include "DtmfPadText.h"

#include <QColor>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
// Characters added here reach the markup unescaped, so none may be special in HTML.
const QString kToneCharacters = u"0123456789*#,"_s;

// A colour given by QML, written back as #RRGGBB so that nothing else reaches the markup.
QString dtmfSafeColour(const QString &colour) {
    // Alpha is dropped: "#80ff0000" becomes "#ff0000". Unparsable text gives white.
    const QColor parsed(colour);
    return parsed.isValid() ? parsed.name(QColor::HexRgb) : u"#ffffff"_s;
}
} // namespace

bool DtmfPadText::isTone(const QString &key) {
    // The size test comes first, as an empty key has no character at 0.
    return key.size() == 1 && kToneCharacters.contains(key.at(0));
}

// Order and repeats are kept: "+1 (23)#" becomes "123#".
QString DtmfPadText::toneText(const QString &clipboard) {
    QString tones;
    for (const QChar c : clipboard)
        if (kToneCharacters.contains(c))
            tones += c;
    return tones;
}

QString DtmfPadText::historyHtml(const QVariantList &history, bool privacy, const QString &textColor,
                                 const QString &mutedColor, const QString &failedColor) {
    const QString text = dtmfSafeColour(textColor), muted = dtmfSafeColour(mutedColor),
                  failed = dtmfSafeColour(failedColor);
    QString html;
    for (const QVariant &value : history) {
        const QVariantMap entry = value.toMap();
        const QString key = entry.value(u"key"_s).toString();
        if (!isTone(key))
            continue;
        // The tones of the set need no escaping; the glyph hides which one it was.
        const QString glyph = privacy ? u"\u2022"_s : key;
        // A status other than failed or pending, even a missing one, draws as sent.
        const QString status = entry.value(u"status"_s).toString();
        if (status == u"failed"_s)
            html += u"<s><font color=\"%1\">%2</font></s>"_s.arg(failed, glyph);
        else if (status == u"pending"_s)
            html += u"<font color=\"%1\">%2</font>"_s.arg(muted, glyph);
        else
            html += u"<font color=\"%1\">%2</font>"_s.arg(text, glyph);
    }
    return html;
}
