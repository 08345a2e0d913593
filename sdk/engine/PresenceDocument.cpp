/*
 * Reads a presence document in one forward pass over the XML stream, with a stack of the open
 * elements to tell where each new one stands. Notes and activities of the person, the document and
 * the tuples are gathered apart, because these parts can come in any order, and their precedence
 * is settled after the last token. Input that breaks a limit or the XML rules gives no document at
 * all, not a partial one.
 */
#include "sdk/engine/PresenceDocument.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <utility>

namespace tavrel {

namespace {

const QString kPidfNamespace = QStringLiteral("urn:ietf:params:xml:ns:pidf");
const QString kPidfDataModelNamespace = QStringLiteral("urn:ietf:params:xml:ns:pidf:data-model");
const QString kPidfRpidNamespace = QStringLiteral("urn:ietf:params:xml:ns:pidf:rpid");
const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// Compares the namespace and the local name, so the prefix a document picks does not matter and a
// PIDF note is told from a data-model note.
struct PidfElement {
    QString ns;
    QString name;
    bool is(const QString &wantedNs, const char *wantedName) const {
        return ns == wantedNs && name == QLatin1String(wantedName);
    }
};

// UTF-8 of the text, trimmed and cut on a character boundary to at most max bytes.
std::string pidfBoundedText(const QString &text, size_t max) {
    QByteArray utf8 = text.trimmed().toUtf8();
    if (size_t(utf8.size()) > max) {
        qsizetype cut = qsizetype(max);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a lead
        // byte. With max 64 and a two-byte character at offsets 63 and 64, the cut goes from 64 to
        // 63 and the character is dropped whole.
        while (cut > 0 && (uchar(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
        // The cut can fall just after a blank: what is kept is trimmed as the whole text was.
        utf8 = QString::fromUtf8(utf8).trimmed().toUtf8();
    }
    return utf8.toStdString();
}

// Looks at ancestors of any depth, where the parent checks in parse look one level up.
bool pidfInside(const std::vector<PidfElement> &stack, const QString &ns, const char *name) {
    for (const auto &element : stack)
        if (element.is(ns, name))
            return true;
    return false;
}

} // namespace

std::optional<PresenceDocument> PresenceDocument::parse(const std::string &body) {
    if (body.empty() || body.size() > kMaxBytes)
        return std::nullopt;
    // The reader works on the bytes of body without copying them, so body must stay unchanged
    // until the loop ends.
    QXmlStreamReader xml(QByteArray::fromRawData(body.data(), qsizetype(body.size())));
    std::vector<PidfElement> stack;
    int elements = 0;
    PresenceDocument document;
    std::vector<Note> personNotes, documentNotes, tupleNotes;
    std::pair<std::string, std::string> personActivity, tupleActivity;

    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt; // no document type, so no entity of any kind
        if (token == QXmlStreamReader::EndElement) {
            if (!stack.empty())
                stack.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++elements > kMaxElements || int(stack.size()) >= kMaxDepth)
            return std::nullopt;
        PidfElement element{xml.namespaceUri().toString(), xml.name().toString()};
        // An empty stack means this is the root element.
        if (stack.empty() && !element.is(kPidfNamespace, "presence"))
            return std::nullopt;
        // Points into the stack, so it holds only until the push_back at the end of this pass.
        const PidfElement *parent = stack.empty() ? nullptr : &stack.back();
        const bool inTuple = pidfInside(stack, kPidfNamespace, "tuple");
        const bool inPerson = pidfInside(stack, kPidfDataModelNamespace, "person");

        // Elements whose text is read here: readElementText consumes their end.
        auto note = [&](std::vector<Note> &into) {
            // The attributes must be read first: readElementText moves the reader on to the end
            // tag.
            const QString lang = xml.attributes().value(kXmlNamespace, QStringLiteral("lang")).toString();
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            if (into.size() < kMaxNotes && !text.trimmed().isEmpty())
                into.push_back({pidfBoundedText(text, kMaxNoteBytes), pidfBoundedText(lang, 64)});
        };
        if (parent && element.is(kPidfNamespace, "basic") && parent->is(kPidfNamespace, "status") && inTuple) {
            // One open tuple is enough; a later closed one does not set it back.
            if (xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed() == QLatin1String("open"))
                document.open = true;
            continue;
        }
        if (parent && element.is(kPidfNamespace, "note") &&
            (parent->is(kPidfNamespace, "tuple") || parent->is(kPidfNamespace, "presence"))) {
            note(parent->is(kPidfNamespace, "tuple") ? tupleNotes : documentNotes);
            continue;
        }
        if (parent && element.is(kPidfDataModelNamespace, "note") && parent->is(kPidfDataModelNamespace, "person")) {
            note(personNotes);
            continue;
        }
        // The element's own name is the activity. Names other than "other" fall through to the
        // push below, and their end tag pops them again.
        if (parent && parent->is(kPidfRpidNamespace, "activities") && element.ns == kPidfRpidNamespace &&
            element.name != QLatin1String("note")) {
            auto &activity = inPerson ? personActivity : tupleActivity;
            const bool other = element.name == QLatin1String("other");
            const QString description =
                other ? xml.readElementText(QXmlStreamReader::SkipChildElements) : QString();
            // The first activity wins. The text of a later "other" has still been read above,
            // which keeps the stack in step with the end tags.
            if (activity.first.empty() && (inPerson || inTuple))
                activity = {element.name.toStdString(), pidfBoundedText(description, kMaxNoteBytes)};
            if (other)
                continue;
        }
        stack.push_back(std::move(element));
    }
    // The loop also ends on an XML error, such as a body cut off in the middle, so what was
    // gathered until then is dropped here.
    if (xml.hasError())
        return std::nullopt;
    // Name and description come from the same source, so a person's activity never gets a tuple's
    // description.
    const auto &activity = personActivity.first.empty() ? tupleActivity : personActivity;
    document.activity = activity.first;
    document.activityDescription = activity.second;
    // The limit is applied again over all three lists: 10 person notes, 4 document notes and 5
    // tuple notes keep the first 2 of the tuples'.
    for (auto *notes : {&personNotes, &documentNotes, &tupleNotes})
        for (auto &one : *notes)
            if (document.notes.size() < kMaxNotes)
                document.notes.push_back(std::move(one));
    return document;
}

} // namespace tavrel
