// The vCard of a contact.
#include "sdk/Vcard.h"
#include "sdk/engine/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tavrel {

std::shared_ptr<Vcard> Vcard::create() {
    return std::shared_ptr<Vcard>(new Vcard());
}

namespace {

// Lines of the text with CR LF or LF ends, folded lines (a line starting with a blank or a tab)
// joined to the one before (RFC 6350 section 3.2).
std::vector<std::string> unfoldedLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A text value with its escapes read back (RFC 6350 section 3.4).
std::string unescaped(const std::string &value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        out += (next == 'n' || next == 'N') ? '\n' : next;
    }
    return out;
}

// The name of a content line: before the first ";" (parameters) or ":" (value), upper case,
// without a group prefix ("item1.TEL").
std::string propertyName(const std::string &line, size_t colon) {
    std::string name = line.substr(0, std::min(colon, line.find(';')));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name = name.substr(dot + 1);
    return upperAscii(name);
}

// The components of a structured value (N), split at unescaped ";" and read back.
std::vector<std::string> components(const std::string &value) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            parts.back() += value[i];
            parts.back() += value[++i];
        } else if (value[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    for (auto &part : parts)
        part = unescaped(part);
    return parts;
}

std::string escaped(const std::string &value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ',': out += "\\,"; break;
        case ';': out += "\\;"; break;
        case '\n': out += "\\n"; break;
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string Vcard::asVcard4String() const {
    // A line goes only when its written value holds something: a value of carriage returns alone
    // writes as nothing, and reading that back and writing it again must give the same text.
    std::string out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    out += "FN:" + escaped(m_fullName) + "\r\n";
    const std::string family = escaped(m_familyName);
    const std::string given = escaped(m_givenName);
    if (!given.empty() || !family.empty())
        out += "N:" + family + ";" + given + ";;;\r\n";
    const auto line = [&out](const char *name, const std::string &value) {
        const std::string text = escaped(value);
        if (!text.empty())
            out += std::string(name) + ":" + text + "\r\n";
    };
    line("ORG", m_organization);
    line("TITLE", m_jobTitle);
    line("PHOTO", m_photo);
    for (const auto &number : m_phoneNumbers)
        line("TEL", number);
    for (const auto &address : m_sipAddresses)
        line("IMPP", address);
    line("UID", m_uid);
    out += "END:VCARD\r\n";
    return out;
}

std::shared_ptr<Vcard> Vcard::fromText(const std::string &text) {
    std::shared_ptr<Vcard> card;
    bool closed = false;
    for (const auto &line : unfoldedLines(text)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = propertyName(line, colon);
        const std::string value = line.substr(colon + 1);
        if (!card) {
            if (name == "BEGIN" && upperAscii(value) == "VCARD")
                card = create();
            continue;
        }
        if (name == "END" && upperAscii(value) == "VCARD") {
            closed = true;
            break;
        }
        // Outside cards are bounded: a field whose text is oversized is not taken.
        const auto fits = [](const std::string &field) { return field.size() <= MaxValueBytes; };
        if (name == "FN") {
            if (const std::string text = unescaped(value); fits(text))
                card->m_fullName = text;
        } else if (name == "N") {
            const auto parts = components(value);
            const std::string given = parts.size() > 1 ? parts[1] : std::string();
            if (fits(parts[0]) && fits(given)) {
                card->m_familyName = parts[0];
                card->m_givenName = given;
            }
        } else if (name == "ORG") {
            if (const std::string text = components(value)[0]; fits(text))
                card->m_organization = text;
        } else if (name == "TITLE") {
            if (const std::string text = unescaped(value); fits(text))
                card->m_jobTitle = text;
        } else if (name == "TEL" && card->m_phoneNumbers.size() < MaxRepeatedValues) {
            std::string number = unescaped(value);
            // Carriage returns go first, as writing drops them: one between prefixes would
            // otherwise hide a second "tel:" until the card was written and read again.
            number.erase(std::remove(number.begin(), number.end(), '\r'), number.end());
            // vCard 4.0 writes a number as a tel: URI (RFC 3966), parameters after ";".
            while (upperAscii(number.substr(0, 4)) == "TEL:") {
                number = number.substr(4);
                number = number.substr(0, number.find(';'));
            }
            if (!number.empty() && fits(number))
                card->m_phoneNumbers.push_back(number);
        } else if ((name == "IMPP" || name == "X-SIP") && card->m_sipAddresses.size() < MaxRepeatedValues) {
            std::string address = unescaped(value);
            // X-SIP may hold a bare user@host.
            if (name == "X-SIP" && !address.empty() && upperAscii(address.substr(0, 4)) != "SIP:" &&
                upperAscii(address.substr(0, 5)) != "SIPS:")
                address = "sip:" + address;
            if ((upperAscii(address.substr(0, 4)) == "SIP:" || upperAscii(address.substr(0, 5)) == "SIPS:") && fits(address))
                card->m_sipAddresses.push_back(address);
        } else if (name == "UID") {
            if (const std::string text = unescaped(value); fits(text))
                card->m_uid = text;
        }
    }
    return closed ? card : nullptr;
}

} // namespace tavrel
