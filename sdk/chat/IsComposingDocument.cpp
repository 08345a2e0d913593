/*
 * Writes and reads the XML that says whether a sender is composing. The reader tracks only its
 * depth, takes state and refresh from directly below the root, and skips other elements. A result
 * is returned only for a well-formed body that had a state; the refresh is optional.
 */
#include "sdk/chat/IsComposingDocument.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tavrel {

namespace {
const QString kComposingNamespace = QStringLiteral("urn:ietf:params:xml:ns:im-iscomposing");
}

std::string IsComposingDocument::toXml() const {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(kComposingNamespace);
    xml.writeStartElement(kComposingNamespace, QStringLiteral("isComposing"));
    xml.writeTextElement(kComposingNamespace, QStringLiteral("state"), active ? QStringLiteral("active") : QStringLiteral("idle"));
    xml.writeTextElement(kComposingNamespace, QStringLiteral("contenttype"), QStringLiteral("text/plain"));
    // An idle state carries no refresh, and neither does an active one whose refresh is 0.
    if (active && refresh > 0)
        xml.writeTextElement(kComposingNamespace, QStringLiteral("refresh"), QString::number(refresh));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out.toStdString();
}

std::optional<IsComposingDocument> IsComposingDocument::parse(const std::string &body) {
    if (body.empty() || body.size() > kMaxBytes)
        return std::nullopt;
    QXmlStreamReader xml(QByteArray::fromRawData(body.data(), qsizetype(body.size())));
    IsComposingDocument document;
    bool haveState = false;
    int depth = 0, elements = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token == QXmlStreamReader::StartElement) {
            // The root counts too; the 33rd start element ends the parse.
            if (++elements > 32)
                return std::nullopt;
            const bool ours = xml.namespaceUri() == kComposingNamespace;
            if (depth == 0 && (!ours || xml.name() != QLatin1String("isComposing")))
                return std::nullopt;
            if (depth == 1 && ours && (xml.name() == QLatin1String("state") || xml.name() == QLatin1String("refresh"))) {
                const bool isState = xml.name() == QLatin1String("state");
                // Reads up to and including the end element, which is why this branch continues
                // without touching depth.
                const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                if (xml.hasError())
                    return std::nullopt;
                if (isState && !haveState) {
                    haveState = true;
                    // The first state decides, and any value but "active", even an unknown word or
                    // an empty one, reads as idle.
                    document.active = value == QLatin1String("active");
                } else if (!isState) {
                    bool ok = false;
                    const int seconds = value.toInt(&ok);
                    // Text that is no int, zero and negatives all become 0, the value for none
                    // given: "90" gives 90, "-5" and "soon" give 0. A later refresh replaces an
                    // earlier one.
                    document.refresh = ok && seconds > 0 ? seconds : 0;
                }
                continue;
            }
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A parse error ends the loop as well, so it has to be checked before the document is handed
    // out.
    if (xml.hasError() || !haveState)
        return std::nullopt;
    return document;
}

} // namespace tavrel
