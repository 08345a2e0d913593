#include "app/CommandFrame.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {
constexpr char Magic[] = {'R', 'C', 'M', 'D'};
constexpr qsizetype HeaderBytes = sizeof Magic + 4;

// A URI's scheme before anything else: such a word is a link, never a command's argument.
bool isLink(const QString &word) {
    static const QRegularExpression scheme(u"^[A-Za-z][A-Za-z0-9+.-]*:"_s);
    return scheme.match(word).hasMatch();
}

// A word as the command grammar reads it back: "name=value" keeps its name bare and quotes
// the value when it holds a blank (the grammar keeps a quoted value's characters as they are,
// an escaped quote included).
QString quotedWord(const QString &word) {
    static const QRegularExpression needsQuotes(u"\\s"_s);
    if (!needsQuotes.match(word).hasMatch())
        return word;
    static const QRegularExpression named(u"^([\\w-]+)=(.*)$"_s, QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = named.match(word);
    QString value = match.hasMatch() ? match.captured(2) : word;
    value.replace(u'"', u"\\\""_s);
    return match.hasMatch() ? match.captured(1) + u"=\""_s + value + u'"' : u'"' + value + u'"';
}
} // namespace

namespace CommandFrame {

bool isPrintable(const QString &text) {
    for (const QChar c : text) {
        if (c == u' ')
            continue;
        if (!c.isPrint() || c.isSpace())
            return false;
    }
    return true;
}

QString printable(const QString &text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == u' ' || (c.isPrint() && !c.isSpace()))
            shown += c;
        else
            shown += u"\\x{%1}"_s.arg(c.unicode(), 0, 16);
    }
    return shown;
}

QByteArray encode(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty() || utf8.size() > MaxTextBytes || !isPrintable(text))
        return {};
    QByteArray frame(HeaderBytes, Qt::Uninitialized);
    std::copy(std::begin(Magic), std::end(Magic), frame.begin());
    qToBigEndian(quint32(utf8.size()), frame.data() + sizeof Magic);
    return frame + utf8;
}

std::optional<QString> decode(const QByteArray &frame) {
    if (frame.size() <= HeaderBytes || frame.size() > HeaderBytes + MaxTextBytes)
        return std::nullopt;
    if (!std::equal(std::begin(Magic), std::end(Magic), frame.cbegin()))
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(frame.constData() + sizeof Magic);
    if (qsizetype(length) != frame.size() - HeaderBytes)
        return std::nullopt;
    // A leading byte-order mark is kept, not skipped: it is no printable character, and a
    // start never sends one.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8(QByteArrayView(frame).sliced(HeaderBytes));
    if (utf8.hasError() || !isPrintable(text))
        return std::nullopt;
    return text;
}

QStringList commandTexts(const QStringList &arguments, const std::function<bool(const QString &)> &isCommandWord) {
    QStringList texts;
    bool commandOpen = false;
    for (const QString &argument : arguments) {
        if (isCommandWord(argument)) {
            // As given: "call sip-address=..." may arrive as one word already.
            texts.append(argument);
            commandOpen = true;
        } else if (commandOpen && !isLink(argument)) {
            texts.last() += u' ' + quotedWord(argument);
        } else {
            texts.append(argument);
            commandOpen = false;
        }
    }
    return texts;
}

} // namespace CommandFrame
