/*
 * Writes and reads the small XML document that describes an uploaded file. The reader walks the
 * tokens once with a depth count: the root is at 1, a file-info at 2 and its fields at 3, and what
 * lies deeper is skipped. It gathers the fields first and checks most of them together at the end,
 * so a missing or unusable required one refuses the whole. The writer checks nothing, so its
 * caller must fill in values that the reader would accept.
 */
#include "sdk/chat/FileTransferDescription.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace tavrel {

namespace {

const QString kFtHttpNamespace = QStringLiteral("urn:gsma:params:xml:ns:rcs:rcs:fthttp");
const QString kAudioMessageNamespace = QStringLiteral("urn:gsma:params:xml:ns:rcs:rcs:rram");
constexpr int kDescriptionMaxElements = 64;
// An hour of voice is far more than a voice message; a larger figure is no length.
constexpr int kMaxPlayingLength = 24 * 3600;

// The excluded separators include the slash, so mimeTypeOf() refuses "a/b/c": it splits at the
// first slash, and the rest "b/c" is no token.
bool isMimeToken(const QString &text) {
    if (text.isEmpty() || text.size() > 127)
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u >= 0x7F || QStringLiteral("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

// "type/subtype" in lower case, parameters dropped; empty when it is not that form.
std::string mimeTypeOf(const QString &text) {
    // "Image/PNG; x=1" becomes "image/png". A missing slash gives -1 and a leading one 0, and both
    // are refused.
    const QString bare = text.section(u';', 0, 0).trimmed().toLower();
    const qsizetype slash = bare.indexOf(u'/');
    if (slash <= 0 || !isMimeToken(bare.left(slash)) || !isMimeToken(bare.mid(slash + 1)))
        return {};
    return bare.toStdString();
}

// Decimal digits only (no sign, no blank inside), within 64 bits.
std::optional<uint64_t> decimalOf(const QString &text) {
    const QString digits = text.trimmed();
    // The largest 64-bit value, 18446744073709551615, has 20 digits. A larger number of 20 digits
    // passes here and is caught by toULongLong() through ok.
    if (digits.isEmpty() || digits.size() > 20)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    return ok ? std::optional<uint64_t>(value) : std::nullopt;
}

} // namespace

bool FileTransferDescription::isPlainFileName(const std::string &name) {
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..")
        return false;
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    // Decoding replaces bytes that are not UTF-8, so encoding the text again gives different bytes
    // exactly when the name was malformed.
    if (text.toUtf8() != QByteArray::fromRawData(name.data(), qsizetype(name.size())))
        return false; // not UTF-8
    // Format characters are refused with the control characters because they are invisible and
    // some reverse the text direction, so a name could be shown differently from what it is.
    for (const QChar c : text) {
        const auto category = c.category();
        if (c == u'/' || c == u'\\' || category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

bool FileTransferDescription::isUsableUrl(const std::string &url) {
    if (url.empty() || url.size() > kMaxUrlBytes)
        return false;
    // Plain ASCII is settled first, so the Latin-1 conversion below is exact and strict parsing
    // sees the very bytes of the text.
    for (const unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    const QUrl parsed(QString::fromLatin1(url.data(), qsizetype(url.size())), QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty() &&
           parsed.userInfo().isEmpty() && !parsed.hasFragment();
}

std::string FileTransferDescription::toXml() const {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    // Namespaces written before the first element are declared on that element, here the root. The
    // "am" prefix must be declared at this point for playing-length further down to use it.
    xml.writeDefaultNamespace(kFtHttpNamespace);
    if (voiceRecording)
        xml.writeNamespace(kAudioMessageNamespace, QStringLiteral("am"));
    xml.writeStartElement(kFtHttpNamespace, QStringLiteral("file"));
    xml.writeStartElement(kFtHttpNamespace, QStringLiteral("file-info"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("file"));
    if (voiceRecording)
        xml.writeAttribute(QStringLiteral("file-disposition"), QStringLiteral("render"));
    xml.writeTextElement(kFtHttpNamespace, QStringLiteral("file-size"), QString::number(qulonglong(size)));
    xml.writeTextElement(kFtHttpNamespace, QStringLiteral("file-name"), QString::fromStdString(name));
    xml.writeTextElement(kFtHttpNamespace, QStringLiteral("content-type"), QString::fromStdString(contentType));
    if (voiceRecording)
        xml.writeTextElement(kAudioMessageNamespace, QStringLiteral("playing-length"), QString::number(playingLength));
    // Attributes written after an empty element still belong to it, so url and until must follow
    // directly.
    xml.writeEmptyElement(kFtHttpNamespace, QStringLiteral("data"));
    xml.writeAttribute(QStringLiteral("url"), QString::fromStdString(url));
    if (!until.empty())
        xml.writeAttribute(QStringLiteral("until"), QString::fromStdString(until));
    xml.writeEndElement(); // file-info
    xml.writeEndElement(); // file
    xml.writeEndDocument();
    return out.toStdString();
}

std::optional<FileTransferDescription> FileTransferDescription::parse(const std::string &body) {
    if (body.empty() || body.size() > kMaxBytes)
        return std::nullopt;
    // The reader works on the bytes of body without a copy, so body has to outlive it, as it does
    // within this call.
    QXmlStreamReader xml(QByteArray::fromRawData(body.data(), qsizetype(body.size())));
    FileTransferDescription description;
    // Kept apart from description.size because 0 is a valid file size and could not show that the
    // element was missing.
    std::optional<uint64_t> size;
    bool haveName = false, haveType = false, haveData = false, haveFile = false;
    bool inFile = false; // inside the file-info of type "file"
    int depth = 0, elements = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token == QXmlStreamReader::EndElement) {
            // The depth still counts the element being closed here, so 2 means that a file-info
            // ends and its fields are over.
            if (depth == 2)
                inFile = false;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The count covers the whole document, skipped elements included: the 64th is still
        // accepted and the 65th refuses the text.
        if (++elements > kDescriptionMaxElements)
            return std::nullopt;
        ++depth;
        const QString name = xml.name().toString();
        const bool ours = xml.namespaceUri() == kFtHttpNamespace;
        if (depth == 1) {
            if (!ours || name != QLatin1String("file"))
                return std::nullopt;
            continue;
        }
        if (depth == 2) {
            // The first file-info of type "file" is the file; a second one is not read.
            inFile = ours && name == QLatin1String("file-info") && !haveFile &&
                     xml.attributes().value(QLatin1String("type")) == QLatin1String("file");
            haveFile = haveFile || inFile;
            continue;
        }
        // Children of a skipped file-info and anything nested below a field end here. Their end
        // tokens still lower depth in the loop.
        if (!inFile || depth != 3)
            continue;
        // An element nested inside a text field is an error, so a name or size cannot be pieced
        // together from several elements.
        auto text = [&xml]() -> std::optional<QString> {
            const QString value = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError())
                return std::nullopt;
            return value.trimmed();
        };
        if (ours && name == QLatin1String("data")) {
            const auto attributes = xml.attributes();
            // The first data element counts, even when it has no url; the empty address is then
            // refused at the end.
            if (haveData)
                continue;
            haveData = true;
            description.url = attributes.value(QLatin1String("url")).toString().toStdString();
            description.until = attributes.value(QLatin1String("until")).toString().trimmed().toStdString();
            continue;
        }
        std::optional<QString> value;
        if (ours && (name == QLatin1String("file-size") || name == QLatin1String("file-name") ||
                     name == QLatin1String("content-type"))) {
            value = text();
            // The loop will not see that end token, so depth is lowered by hand. Without this the
            // next field would count as depth 4 and be skipped.
            --depth; // readElementText consumed the end element
            if (!value)
                return std::nullopt;
        } else if (xml.namespaceUri() == kAudioMessageNamespace && name == QLatin1String("playing-length")) {
            value = text();
            --depth;
            const auto seconds = value ? decimalOf(*value) : std::nullopt;
            // The limit is 24 * 3600 = 86400 seconds, so 86401 refuses the description, as does a
            // text that is no number.
            if (!seconds || *seconds > uint64_t(kMaxPlayingLength))
                return std::nullopt;
            description.voiceRecording = true;
            description.playingLength = int(*seconds);
            continue;
        } else {
            continue;
        }
        // A repeated field has been read to keep depth right, but its value is ignored here.
        if (name == QLatin1String("file-size") && !size) {
            size = decimalOf(*value);
            if (!size)
                return std::nullopt;
        } else if (name == QLatin1String("file-name") && !haveName) {
            haveName = true;
            description.name = value->toStdString();
        } else if (name == QLatin1String("content-type") && !haveType) {
            haveType = true;
            const std::string type = mimeTypeOf(*value);
            // An unusable type is no reason to refuse: the preset application/octet-stream stays.
            if (!type.empty())
                description.contentType = type;
        }
    }
    // The loop also ends on malformed or cut XML, so hasError() must be asked before the gathered
    // fields count.
    if (xml.hasError() || !haveFile || !size || !haveName || !haveData || !isPlainFileName(description.name) ||
        !isUsableUrl(description.url) || description.until.size() > 64)
        return std::nullopt;
    // The expiry is only held to 64 printable ASCII characters; it is not checked to be a date.
    for (const char c : description.until)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return std::nullopt;
    description.size = *size;
    return description;
}

} // namespace tavrel
