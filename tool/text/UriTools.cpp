#include "tool/text/UriTools.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Only links a user can open safely become links: web, mail, SIP and tel. Anything else
// ("javascript:", "file:", "data:", a label such as "Re:Meeting", a drive path "C:/x") stays
// text. The look-behind keeps a link from starting inside a longer word ("xhttp:"); it names
// ASCII word characters only, because with Unicode properties \w would also refuse a link
// right after a word of another script ("приветhttp://a.b"). The schemes are spelt in ASCII
// letters of either case, not matched caselessly: Unicode case folding would let a lookalike
// ("ſip:", with U+017F, folds to "sip:") open as the scheme it imitates.
const QString kStart =
    uR"((?<![A-Za-z0-9_+.\-])(?:(?:[Hh][Tt][Tt][Pp][Ss]?|[Mm][Aa][Ii][Ll][Tt][Oo]|[Ss][Ii][Pp][Ss]?|[Tt][Ee][Ll]):|[Ww][Ww][Ww]\.))"_s;

QString anyOf(const QStringList &alternatives) {
    return u"(?:"_s + alternatives.join(u'|') + u")"_s;
}

// The RFC ranges, less the bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069): one of them inside a link would show its text in another order than
// the one opened (U+202E before "txt.exe" shows it as "exe.txt"), so a link ends before it.
QString ucschar() {
    static const char *const ranges[][2] = {
        {"A0", "61B"},        {"61D", "200D"},      {"2010", "2029"},     {"202F", "2065"},     {"206A", "D7FF"},
        {"F900", "FDCF"},     {"FDF0", "FFEF"},     {"10000", "1FFFD"},
        {"20000", "2FFFD"},   {"30000", "3FFFD"},   {"40000", "4FFFD"},   {"50000", "5FFFD"},
        {"60000", "6FFFD"},   {"70000", "7FFFD"},   {"80000", "8FFFD"},   {"90000", "9FFFD"},
        {"A0000", "AFFFD"},   {"B0000", "BFFFD"},   {"C0000", "CFFFD"},   {"D0000", "DFFFD"},
        {"E1000", "EFFFD"}};
    QStringList alternatives;
    for (const auto &range : ranges)
        alternatives << u"[\\x{%1}-\\x{%2}]"_s.arg(QLatin1StringView(range[0]),
                                                   QLatin1StringView(range[1]));
    return anyOf(alternatives);
}

QString iprivate() {
    return anyOf({uR"([\x{E000}-\x{F8FF}])"_s, uR"([\x{F0000}-\x{FFFFD}])"_s,
                  uR"([\x{100000}-\x{10FFFD}])"_s});
}

// One link expression over the given unreserved rule; the IRI form also admits iprivate
// characters in the query.
QString linkPattern(const QString &unreserved, bool withPrivate) {
    const QString pctEncoded = uR"((?:%[A-Fa-f\d]{2}))"_s;
    const QString subDelims = uR"([!$&'()*+,;=])"_s;
    const QString pchar = anyOf({unreserved, pctEncoded, subDelims, u":"_s, u"@"_s});
    const QString segment = pchar + u"*+"_s;
    const QString segmentNz = pchar + u"++"_s;
    const QString pathAbempty = u"(?:/"_s + segment + u")*+"_s;
    const QString pathAbsolute = u"(?:/(?:"_s + segmentNz + u"(?:/"_s + segment + u")*+)?)"_s;
    const QString pathRootless = u"(?:"_s + segmentNz + u"(?:/"_s + segment + u")*+)"_s;
    const QString userinfo = anyOf({unreserved, pctEncoded, subDelims, u":"_s}) + u"*+"_s;
    const QString host = anyOf({unreserved, pctEncoded, subDelims}) + u"*+"_s;
    const QString port = uR"(\d*+)"_s;
    const QString authority =
        u"(?:(?:"_s + userinfo + u"@)?"_s + host + u"(?::"_s + port + u")?)"_s;
    const QString hierPart = anyOf({u"//"_s + authority + pathAbempty, pathAbsolute, pathRootless});
    QStringList queryChars{pchar};
    if (withPrivate)
        queryChars << iprivate();
    queryChars << u"/"_s << uR"(\?)"_s;
    const QString query = anyOf(queryChars) + u"*+"_s;
    const QString fragment = anyOf({pchar, u"/"_s, uR"(\?)"_s}) + u"*+"_s;
    return kStart + hierPart + uR"((?:\?)"_s + query + u")?(?:#"_s + fragment + u")?"_s;
}

// No caseless matching: every letter the expressions name is spelt in both cases.
constexpr auto kOptions = QRegularExpression::UseUnicodePropertiesOption;

// Built on first use, not among the static objects before main: compiling the expressions
// costs every start, and most starts cut no text before the window shows.
const UriTools &tools() {
    static const UriTools instance;
    return instance;
}

} // namespace

UriTools::UriTools() {
    initRegularExpressions();
}

void UriTools::initRegularExpressions() {
    const QString unreserved = uR"([\w\._~\-])"_s;
    m_iriRegularExpression = QRegularExpression(
        linkPattern(anyOf({unreserved, ucschar()}), true), kOptions);
    m_uriRegularExpression = QRegularExpression(linkPattern(unreserved, false), kOptions);
    // The hyphen-minus stands last so that it is a member of the class, not a range. ASCII only,
    // matched as written: caselessly, "K" (U+212A) and "ſ" would fold into the class.
    m_mentionRegularExpression = QRegularExpression(u"@[A-Za-z0-9._-]+"_s, kOptions);
    m_iriRegularExpression.optimize();
    m_uriRegularExpression.optimize();
    m_mentionRegularExpression.optimize();
}

UriTools::Pieces UriTools::parseIri(const QString &text) {
    return parse(text, tools().m_iriRegularExpression);
}

UriTools::Pieces UriTools::parseUri(const QString &text) {
    return parse(text, tools().m_uriRegularExpression);
}

UriTools::Pieces UriTools::parseMention(const QString &text) {
    return parse(text, tools().m_mentionRegularExpression);
}

UriTools::Pieces UriTools::parse(const QString &text, QRegularExpression expression) {
    // One pass over the match offsets: no recursion and no copy of the rest per match, so a
    // long text full of links stays linear. The subject is checked for valid UTF-16 once here
    // rather than by the engine on every search from a later offset.
    const auto matchOptions = QStringView(text).isValidUtf16()
                                  ? QRegularExpression::DontCheckSubjectStringMatchOption
                                  : QRegularExpression::NoMatchOption;
    Pieces pieces;
    qsizetype position = 0;
    do {
        const QRegularExpressionMatch match =
            expression.match(text, position, QRegularExpression::NormalMatch, matchOptions);
        if (!match.hasMatch() || match.capturedLength() <= 0) {
            pieces.append({false, text.mid(position)});
            break;
        }
        const qsizetype start = match.capturedStart();
        if (start > position)
            pieces.append({false, text.mid(position, start - position)});
        pieces.append({true, match.captured()});
        position = match.capturedEnd();
    } while (position < text.size());
    return pieces;
}
