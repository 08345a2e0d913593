// The known-secrets list and the memory scrubber that zeroes them, and whatever looks like a
// secret, in a crash dump's stack.
#include "SentryScrub.h"
#include "SentryScrubDetail.h"

#include <QMutex>

#include <cmath>

using namespace Qt::StringLiterals;
using SentryScrubDetail::asciiPattern;
using SentryScrubDetail::isDecimalDigit;

namespace {

// In UTF-16 units after trimming; a shorter text would match too many unrelated bytes.
constexpr qsizetype kMinimumLength = 4;
constexpr qsizetype kMaximumSecrets = 64;
constexpr qsizetype kEntropyRunLength = 20;
// Bits per character: 11 equally frequent characters give 3.46 and stay below, 12 give 3.58 and
// pass.
constexpr double kEntropyBits = 3.5;

struct KnownSecrets {
    QMutex mutex;
    QByteArrayList utf8;
    QByteArrayList utf16le; // in step with utf8: the same index is the same secret
    bool primed = false;
};

KnownSecrets &knownSecretList() {
    static KnownSecrets list;
    return list;
}

// Positions in a view's text, not bytes of the memory.
struct Range {
    qint32 start;
    qint32 end; // exclusive
};

// Character k of the view is read at byte offset + stride * k.
struct View {
    qsizetype offset;
    qsizetype stride;
};

// Overwrites in place, so the size and all offsets stay. The pattern must not be empty: the search
// would then find the same position forever.
void zeroEveryOccurrence(QByteArray &buffer, const QByteArray &pattern) {
    qsizetype at = buffer.indexOf(pattern);
    while (at >= 0) {
        std::fill(buffer.begin() + at, buffer.begin() + at + pattern.size(), '\0');
        at = buffer.indexOf(pattern, at + pattern.size());
    }
}

bool isPrintableByte(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// Gives one character per byte or byte pair, so that a position in the text leads back to its
// byte. Anything but printable ASCII becomes a newline, which ends token runs.
QString viewText(const QByteArray &buffer, View view) {
    QString text;
    if (view.stride == 1) {
        text.resize(buffer.size());
        for (qsizetype k = 0; k < buffer.size(); ++k)
            text[k] = isPrintableByte(buffer.at(k)) ? QChar(buffer.at(k)) : QChar(u'\n');
        return text;
    }
    // A last half pair counts: five bytes give three units from offset 0 and two from offset 1,
    // and the missing high byte is taken as zero.
    const qsizetype units = (buffer.size() - view.offset + 1) / 2;
    text.resize(units);
    for (qsizetype k = 0; k < units; ++k) {
        const qsizetype at = view.offset + 2 * k;
        const char low = buffer.at(at);
        const bool highZero = at + 1 >= buffer.size() || buffer.at(at + 1) == '\0';
        text[k] = isPrintableByte(low) && highZero ? QChar(low) : QChar(u'\n');
    }
    return text;
}

bool isTokenCharacter(QChar c) {
    if (c.unicode() < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+'
            || c == u'-' || c == u'.' || c == u'/' || c == u'=' || c == u'_';
    return c.isLetter() || c.isNumber();
}

// Asks for three of the four kinds, then for enough entropy. A long lower-case path such as
// /usr/share/applications has two kinds and is left.
bool looksRandom(QStringView run) {
    bool lower = false, upper = false, digit = false, other = false;
    int counts[128] = {};
    for (QChar c : run) {
        if ((c >= u'a' && c <= u'z') || (c.unicode() >= 0x80 && c.isLower()))
            lower = true;
        else if ((c >= u'A' && c <= u'Z') || (c.unicode() >= 0x80 && c.isUpper()))
            upper = true;
        else if (isDecimalDigit(c))
            digit = true;
        else
            other = true;
        if (c.unicode() < 0x80)
            ++counts[c.unicode()];
    }
    if (int(lower) + int(upper) + int(digit) + int(other) < 3)
        return false;
    double entropy = 0;
    const double length = double(run.size());
    for (int count : counts) {
        if (count == 0)
            continue;
        const double p = count / length;
        entropy -= p * std::log2(p);
    }
    return entropy >= kEntropyBits;
}

// Collects ranges in three passes: values behind a known key or scheme, digits of long numbers,
// random-looking runs. They may overlap, since zeroing a byte twice does no harm.
QList<Range> secretRanges(const QString &text) {
    constexpr auto CI = QRegularExpression::CaseInsensitiveOption;
    // The number is the capture group holding the secret, so the key name in front of it is not
    // part of the range.
    static const QList<std::pair<QRegularExpression, int>> marked{
        {asciiPattern(uR"re((?<![A-Za-z0-9])(\w*(?:passw(?:or)?d|passwd|pwd|secret|token|api[_-]?key|credential|ha1|nonce|cnonce|opaque|response)["']?[ \t]*[:=][ \t]*)("(?:[^"\\]|\\.)*"|'[^']*'|)re"_s
                          // an array or object value, as the text scrub takes it
                          + uR"re(\[(?:[^\[\]]|\[[^\[\]]*\])*\]|\{(?:[^{}]|\{[^{}]*\})*\}|[\[{][^\r\n]*|)re"_s
                          + uR"re([^\s"'&,;]+))re"_s,
                      CI),
         2},
        {asciiPattern(uR"re(\b((?:proxy-)?authorization)(["']?[ \t]*[:=][ \t]*)((?:bearer|basic)[ \t]+)?([^\s"'&,;]+))re"_s, CI), 4},
        {asciiPattern(uR"re(\b(bearer|basic)([ \t]+)([^\s"'&,;]+))re"_s, CI), 3},
        {asciiPattern(uR"re(\b(inline|ice-pwd)([ \t]*:[ \t]*)([^\s"',;]+))re"_s, CI), 3},
        {asciiPattern(uR"re(\bsips?:[^\s<>"@:]+:([^\s<>"@]+)@)re"_s, CI), 1},
    };
    static const QRegularExpression number = asciiPattern(uR"re(\+?\d(?:[\d \t().-]*\d)?)re"_s);
    QList<Range> ranges;
    for (const auto &[re, group] : marked) {
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.capturedStart(group) >= 0)
                ranges.append({qint32(m.capturedStart(group)), qint32(m.capturedEnd(group))});
        }
    }
    // Numbers are searched in the masked copy but their digits are read from the text, so the
    // masking must keep every position.
    QString shadow = text;
    SentryScrubDetail::maskExcludedDiagnostics(shadow);
    auto it = number.globalMatch(shadow);
    while (it.hasNext()) {
        const auto m = it.next();
        QList<qint32> digits;
        for (qsizetype k = m.capturedStart(); k < m.capturedEnd(); ++k)
            if (isDecimalDigit(text.at(k)))
                digits.append(qint32(k));
        // From seven digits on, all but the last four are taken, one by one so that separators
        // stay: 555-0142 loses 555 and keeps -0142.
        if (digits.size() >= 7)
            for (qsizetype d = 0; d < digits.size() - 4; ++d)
                ranges.append({digits.at(d), digits.at(d) + 1});
    }
    qsizetype k = 0;
    while (k < text.size()) {
        if (!isTokenCharacter(text.at(k))) {
            ++k;
            continue;
        }
        const qsizetype start = k;
        while (k < text.size() && isTokenCharacter(text.at(k)))
            ++k;
        if (k - start >= kEntropyRunLength && looksRandom(QStringView(text).sliced(start, k - start)))
            ranges.append({qint32(start), qint32(k)});
    }
    return ranges;
}

} // namespace

// Stores the trimmed text as UTF-8 and as UTF-16LE. A duplicate keeps its old place in the queue,
// and beyond 64 the oldest secret leaves both lists.
void SentryScrub::rememberSecret(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < kMinimumLength)
        return;
    const QByteArray utf8 = trimmed.toUtf8();
    QByteArray utf16le;
    utf16le.reserve(trimmed.size() * 2);
    for (QChar c : trimmed) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    KnownSecrets &list = knownSecretList();
    QMutexLocker lock(&list.mutex);
    if (list.utf8.contains(utf8))
        return;
    list.utf8.append(utf8);
    list.utf16le.append(utf16le);
    while (list.utf8.size() > kMaximumSecrets) {
        list.utf8.removeFirst();
        list.utf16le.removeFirst();
    }
}

// Adds to the list rather than replacing it, each value without its tag. The flag is set last,
// once the values are listed, and the lock is taken only after the loop because rememberSecret
// locks the same non-recursive mutex.
void SentryScrub::primeFromDurableStorage(const QList<QString> &values, bool primed) {
    for (QString value : values) {
        if (value.startsWith(u"pw:"))
            value.remove(0, 3);
        else if (value.startsWith(u"ha1:"))
            value.remove(0, 4);
        rememberSecret(value.trimmed());
    }
    KnownSecrets &list = knownSecretList();
    QMutexLocker lock(&list.mutex);
    list.primed = primed;
}

bool SentryScrub::secretsPrimed() {
    KnownSecrets &list = knownSecretList();
    QMutexLocker lock(&list.mutex);
    return list.primed;
}

// Also forgets the secrets added one by one through rememberSecret.
void SentryScrub::resetPriming() {
    KnownSecrets &list = knownSecretList();
    QMutexLocker lock(&list.mutex);
    list.primed = false;
    list.utf8.clear();
    list.utf16le.clear();
}

// A copy, in UTF-8 only, which the caller can read without the lock.
QByteArrayList SentryScrub::knownSecrets() {
    KnownSecrets &list = knownSecretList();
    QMutexLocker lock(&list.mutex);
    return list.utf8;
}

// Zeroes the known secrets by their exact bytes, then whatever secretRanges finds in three
// readings of the memory; the size never changes.
void SentryScrub::scrubMemory(QByteArray &memory) {
    if (memory.isEmpty())
        return;
    {
        KnownSecrets &list = knownSecretList();
        QMutexLocker lock(&list.mutex);
        for (const QByteArray &form : std::as_const(list.utf8))
            if (!form.isEmpty())
                zeroEveryOccurrence(memory, form);
        for (const QByteArray &form : std::as_const(list.utf16le))
            if (!form.isEmpty())
                zeroEveryOccurrence(memory, form);
    }
    // Single bytes, then UTF-16LE from an even and from an odd start, because a string may begin
    // at either. Each view is built after the earlier zeroing.
    for (const View view : {View{0, 1}, View{0, 2}, View{1, 2}}) {
        if (view.offset >= memory.size())
            continue;
        const QString text = viewText(memory, view);
        for (const Range &range : secretRanges(text)) {
            for (qint32 k = range.start; k < range.end; ++k) {
                // In the view {1, 2} character 3 is byte 7; a printable character's high byte is
                // zero already, so clearing the low one is enough.
                const qsizetype at = view.offset + view.stride * qsizetype(k);
                if (at < memory.size())
                    memory[at] = '\0';
            }
        }
    }
}
