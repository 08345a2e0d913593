/*
 * Turns a disposition notification into namespaced XML and back. Writing streams the filled fields
 * in a fixed order, then one notification element holding a status. Reading pulls tokens one at a
 * time and keeps a stack of the open elements, so an element counts only at its expected depth and
 * under the expected parents. The reader fills a local document and hands it out only when the
 * whole body parsed and the required parts were found; otherwise the caller gets nullopt. Both
 * directions share the namespace constant, and no state outlives a call.
 */
#include "sdk/chat/ImdnDocument.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace tavrel {

namespace {

const QString kImdnXmlNamespace = QStringLiteral("urn:ietf:params:xml:ns:imdn");
// Counts the start elements the parse loop sees, the root included: the 65th ends the parse.
// Children skipped inside a text field are not counted.
constexpr int kMaxElements = 64;

// The limit is in UTF-8 bytes after trimming, and a longer text is dropped, not cut: 600 two-byte
// characters make 1200 bytes and give an empty string. For message-id that makes the whole parse
// fail; the other fields just stay empty.
std::string boundedText(const QString &text) {
    QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.size() > 1024)
        return {};
    return utf8.toStdString();
}

} // namespace

std::string ImdnDocument::toXml() const {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    // Set before the root is started, so the declaration lands on imdn and the elements are
    // written without a prefix.
    xml.writeDefaultNamespace(kImdnXmlNamespace);
    xml.writeStartElement(kImdnXmlNamespace, QStringLiteral("imdn"));
    // An empty field is left out altogether instead of being written as an empty element.
    auto text = [&xml](const char *name, const std::string &value) {
        if (!value.empty())
            xml.writeTextElement(kImdnXmlNamespace, QLatin1String(name), QString::fromStdString(value));
    };
    text("message-id", messageId);
    text("datetime", dateTime);
    text("recipient-uri", recipientUri);
    text("original-recipient-uri", originalRecipientUri);
    // The outcome is itself an element, two levels further down: Display with Displayed gives
    // imdn, display-notification, status, displayed.
    xml.writeStartElement(kImdnXmlNamespace, notification == Notification::Display ? QStringLiteral("display-notification")
                                                                                    : QStringLiteral("delivery-notification"));
    xml.writeStartElement(kImdnXmlNamespace, QStringLiteral("status"));
    const char *statusName = "delivered";
    switch (status) {
    case Status::Delivered: statusName = "delivered"; break;
    case Status::Displayed: statusName = "displayed"; break;
    case Status::Failed: statusName = "failed"; break;
    case Status::Forbidden: statusName = "forbidden"; break;
    case Status::Error: statusName = "error"; break;
    }
    xml.writeEmptyElement(kImdnXmlNamespace, QLatin1String(statusName));
    xml.writeEndElement(); // status
    xml.writeEndElement(); // notification
    xml.writeEndElement(); // imdn
    xml.writeEndDocument();
    return out.toStdString();
}

std::optional<ImdnDocument> ImdnDocument::parse(const std::string &body) {
    if (body.empty() || body.size() > kMaxBytes)
        return std::nullopt;
    // The reader works on the body's own bytes without a copy; body outlives it, as both end with
    // this call.
    QXmlStreamReader xml(QByteArray::fromRawData(body.data(), qsizetype(body.size())));
    // Names of the open elements, outermost first; its size is the depth of the next start
    // element. An element of another namespace is held as an empty string, so it keeps the depth
    // right but can never match a name.
    std::vector<QString> stack;
    int elements = 0;
    ImdnDocument document;
    bool haveNotification = false, haveStatus = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Predefined references such as &amp; arrive as ordinary characters and do not end the
        // parse here.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token == QXmlStreamReader::StartElement) {
            if (++elements > kMaxElements)
                return std::nullopt;
            const bool ours = xml.namespaceUri() == kImdnXmlNamespace;
            const QString name = xml.name().toString();
            if (stack.empty() && (!ours || name != QLatin1String("imdn")))
                return std::nullopt;
            if (ours && stack.size() == 1) {
                std::string *field = nullptr;
                if (name == QLatin1String("message-id"))
                    field = &document.messageId;
                else if (name == QLatin1String("datetime"))
                    field = &document.dateTime;
                else if (name == QLatin1String("recipient-uri"))
                    field = &document.recipientUri;
                else if (name == QLatin1String("original-recipient-uri"))
                    field = &document.originalRecipientUri;
                if (field) {
                    const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    if (xml.hasError())
                        return std::nullopt;
                    // The first usable value wins: a repeated element is ignored, unless the
                    // earlier one was empty or too long.
                    if (field->empty())
                        *field = boundedText(value);
                    // Going on to push_back would leave a name on the stack that no end element
                    // pops, and all later depths would be off by one.
                    continue; // readElementText consumed the end element
                }
                if (!haveNotification && (name == QLatin1String("delivery-notification") || name == QLatin1String("display-notification"))) {
                    haveNotification = true;
                    document.notification = name == QLatin1String("display-notification") ? Notification::Display
                                                                                           : Notification::Delivery;
                }
            } else if (ours && stack.size() == 3 && !haveStatus && stack[2] == QLatin1String("status") &&
                       (stack[1] == QLatin1String("delivery-notification") || stack[1] == QLatin1String("display-notification"))) {
                // Reached with the stack at imdn, a notification, status: the current element's
                // own name is the outcome. The first known name is kept; an unknown one leaves
                // haveStatus false, so a later sibling can still supply it.
                static const std::pair<const char *, Status> statuses[] = {{"delivered", Status::Delivered},
                                                                           {"displayed", Status::Displayed},
                                                                           {"failed", Status::Failed},
                                                                           {"forbidden", Status::Forbidden},
                                                                           {"error", Status::Error}};
                for (const auto &[statusName, value] : statuses)
                    if (name == QLatin1String(statusName)) {
                        document.status = value;
                        haveStatus = true;
                    }
            }
            stack.push_back(ours ? name : QString());
        } else if (token == QXmlStreamReader::EndElement) {
            if (!stack.empty())
                stack.pop_back();
        }
    }
    // The loop also ends on a parse error, so a truncated body is told from a complete one only by
    // hasError().
    if (xml.hasError() || document.messageId.empty() || !haveNotification || !haveStatus)
        return std::nullopt;
    return document;
}

} // namespace tavrel
