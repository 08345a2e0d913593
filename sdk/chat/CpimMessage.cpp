/*
 * Turns an instant message into CPIM text and back. The text is three parts in a row: message
 * headers up to a blank line, MIME headers up to a second blank line, then the body as raw bytes.
 * Writing leaves out values that would break a line; reading refuses a text whose blocks do not
 * hold together but skips headers it does not know. The reader goes over the message headers
 * twice, first for namespace prefixes and then for values, since a prefixed name can be matched
 * only once its prefix is resolved.
 */
#include "sdk/chat/CpimMessage.h"

#include "sdk/engine/AsciiText.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <vector>

namespace tavrel {

namespace {

// Either character counts on its own, because readHeaderBlock() ends a line at a bare \n as well
// as at \r\n.
bool oneLine(const std::string &value) {
    return value.find_first_of("\r\n") == std::string::npos;
}

// A header name is a token (RFC 3862 section 3.2, with the namespace's dot).
bool isHeaderName(const std::string &name) {
    // "To : x" is no header, since its name ends in a blank, and neither is a folded line that
    // starts with one.
    if (name.empty())
        return false;
    for (const unsigned char c : name)
        if (c <= 0x20 || c >= 0x7F || c == ':')
            return false;
    return true;
}

// Reads "Name: value" lines from pos up to the blank line ending the block (which it passes).
// False when a line is no header or no blank line ends the block.
bool readHeaderBlock(const std::string &text, size_t &pos, std::vector<std::pair<std::string, std::string>> &headers) {
    // Each pass takes one line and moves pos behind its \n, so on success pos stands on the first
    // byte of the next part. On failure pos and headers keep what was read so far, and the caller
    // has to give up.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            return false;
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            return true;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            return false;
        const std::string name = line.substr(0, colon);
        if (!isHeaderName(name))
            return false;
        headers.emplace_back(name, trimmedBlanks(line.substr(colon + 1)));
    }
    return false;
}

// The caller is not told when a value is left out, so a header that must appear needs a usable
// value beforehand, as toString() does for Content-Type.
void addLine(std::string &out, const char *name, const std::string &value) {
    if (value.empty() || !oneLine(value))
        return;
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
}

} // namespace

// Compares whole list items, not substrings. The list is lowered first, so kind must be given in
// lower case.
bool CpimMessage::asks(const char *kind) const {
    size_t start = 0;
    const std::string list = lowerAscii(dispositionNotification);
    // In "positive-delivery, display" (26 characters) the comma is at 17. The second pass starts
    // at 18, finds no comma, takes 26 as the end and trims " display" to a match. An empty list
    // gives one empty item.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        if (trimmedBlanks(list.substr(start, comma - start)) == kind)
            return true;
        start = comma + 1;
    }
    return false;
}

std::string CpimMessage::mediaType() const {
    return lowerAscii(trimmedBlanks(contentType.substr(0, contentType.find(';'))));
}

std::string CpimMessage::toString() const {
    std::string out;
    addLine(out, "From", from);
    addLine(out, "To", to);
    addLine(out, "DateTime", dateTime);
    out += "NS: imdn <urn:ietf:params:imdn>\r\n";
    addLine(out, "imdn.Message-ID", messageId);
    addLine(out, "imdn.Disposition-Notification", dispositionNotification);
    // The namespace is declared only when one of its headers is set, so an ordinary message
    // carries no trace of it.
    const bool ours = !replyTo.empty() || !replaces.empty() || !retracts.empty() || !reactionTo.empty() ||
                      ephemeralLifetime > 0;
    if (ours) {
        out += "NS: tvr <urn:tavrel:params:chat>\r\n";
        addLine(out, "tvr.Reply-To", replyTo);
        addLine(out, "tvr.Replaces", replaces);
        addLine(out, "tvr.Retracts", retracts);
        addLine(out, "tvr.Reaction-To", reactionTo);
        if (ephemeralLifetime > 0)
            addLine(out, "tvr.Ephemeral-Lifetime", std::to_string(ephemeralLifetime));
    }
    out += "\r\n";
    // Checked here because addLine() would drop an unusable type and leave the body without one.
    addLine(out, "Content-Type", contentType.empty() || !oneLine(contentType) ? "text/plain;charset=UTF-8" : contentType);
    addLine(out, "Content-Disposition", contentDisposition);
    // Counted in bytes, not characters: an "é" in UTF-8 adds 2. parse() cuts or refuses the body
    // by this number.
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

std::optional<CpimMessage> CpimMessage::parse(const std::string &text) {
    if (text.empty() || text.size() > kMaxBytes)
        return std::nullopt;
    size_t pos = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    if (!readHeaderBlock(text, pos, headers) || headers.empty())
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> mime;
    // The MIME block may hold no header at all, but the blank line that ends it must be there.
    if (!readHeaderBlock(text, pos, mime))
        return std::nullopt;

    // Prefixes declared with NS; the two we write are known without one.
    std::map<std::string, std::string> spaces{{"imdn", kImdnNamespace}, {"tvr", kChatNamespace}};
    // A pass of its own, so an NS line also counts for headers above it. A later declaration of a
    // prefix replaces an earlier one, the two preset ones included.
    for (const auto &[name, value] : headers) {
        if (lowerAscii(name) != "ns")
            continue;
        const auto open = value.find('<');
        // The search starts at the "<", so the length close - open - 1 below cannot fall under
        // zero.
        const auto close = value.find('>', open == std::string::npos ? 0 : open);
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string prefix = lowerAscii(trimmedBlanks(value.substr(0, open)));
        if (!prefix.empty())
            spaces[prefix] = value.substr(open + 1, close - open - 1);
    }

    CpimMessage message;
    // The struct presets a type, and setOnce() fills only empty fields, so the peer's type would
    // otherwise be ignored.
    message.contentType.clear();
    auto setOnce = [](std::string &field, const std::string &value) {
        if (field.empty())
            field = value;
    };
    bool lifetimeSeen = false;
    for (const auto &[rawName, value] : headers) {
        const std::string name = lowerAscii(rawName);
        const auto dot = name.find('.');
        if (dot == std::string::npos) {
            if (name == "from")
                setOnce(message.from, value);
            else if (name == "to")
                setOnce(message.to, value);
            else if (name == "datetime")
                setOnce(message.dateTime, value);
            continue;
        }
        const auto space = spaces.find(name.substr(0, dot));
        if (space == spaces.end())
            continue;
        const std::string local = name.substr(dot + 1);
        if (space->second == kImdnNamespace) {
            if (local == "message-id")
                setOnce(message.messageId, value);
            else if (local == "disposition-notification")
                setOnce(message.dispositionNotification, value);
        } else if (space->second == kChatNamespace) {
            if (local == "reply-to")
                setOnce(message.replyTo, value);
            else if (local == "replaces")
                setOnce(message.replaces, value);
            else if (local == "retracts")
                setOnce(message.retracts, value);
            else if (local == "reaction-to")
                setOnce(message.reactionTo, value);
            else if (local == "ephemeral-lifetime" && !lifetimeSeen) {
                // Set before the number is read, so an unreadable first value gives 0 and a later
                // header cannot replace it. A number too large for int also gives 0.
                lifetimeSeen = true;
                bool ok = false;
                const int seconds = QString::fromStdString(value).toInt(&ok);
                message.ephemeralLifetime = ok && seconds > 0 ? seconds : 0;
            }
        }
    }

    // -1 means no length seen and -2 an unreadable one; either leaves the body as it came.
    long long length = -1;
    for (const auto &[rawName, value] : mime) {
        const std::string name = lowerAscii(rawName);
        if (name == "content-type")
            setOnce(message.contentType, value);
        else if (name == "content-disposition")
            setOnce(message.contentDisposition, value);
        else if (name == "content-length" && length < 0) {
            bool ok = false;
            const long long n = QString::fromStdString(value).toLongLong(&ok);
            length = ok && n >= 0 ? n : -2;
        }
    }
    if (message.contentType.empty())
        message.contentType = "text/plain;charset=UTF-8";
    message.body = text.substr(pos);
    // A length that names fewer bytes cuts the padding off; one that names more is a cut message.
    if (length >= 0) {
        // For the body "hi\r\n" (4 bytes) a length of 2 keeps "hi", and a length of 5 refuses the
        // message.
        if (size_t(length) > message.body.size())
            return std::nullopt;
        message.body.resize(size_t(length));
    }
    return message;
}

std::string CpimMessage::dateTimeOf(long long secondsSinceEpoch) {
    // The quoted T and Z are literal letters; the Z holds because the time is built in UTC.
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))
        .toStdString();
}

long long CpimMessage::secondsOf(const std::string &dateTime) {
    const QDateTime time = QDateTime::fromString(QString::fromStdString(dateTime), Qt::ISODate);
    return time.isValid() ? time.toSecsSinceEpoch() : 0;
}

} // namespace tavrel
