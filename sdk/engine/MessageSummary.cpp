/*
 * Turns the text body of a message-waiting notification into a MessageSummary, or into nullopt
 * when a line it relies on is malformed. The parser walks the body line by line: the status line
 * has to come first, and account and per-class count lines may follow in any order until a blank
 * line. Small cursor-style readers share one position within a value, each moving it past what it
 * accepted, so a count line is read strictly from left to right.
 */
#include "sdk/engine/MessageSummary.h"
#include "sdk/engine/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <utility>

namespace tavrel {

namespace {

using ContextClass = MessageWaitingIndicationSummary::ContextClass;

std::string trimSummaryText(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// Matches exactly, so the caller lower-cases the name first; nullopt marks a header that is no
// message class, which the parser skips.
std::optional<ContextClass> contextClassOf(const std::string &name) {
    static const std::pair<const char *, ContextClass> kClasses[] = {
        {"voice-message", ContextClass::Voice}, {"fax-message", ContextClass::Fax},
        {"pager-message", ContextClass::Pager}, {"multimedia-message", ContextClass::Multimedia},
        {"text-message", ContextClass::Text},   {"none", ContextClass::None}};
    for (const auto &[text, value] : kClasses)
        if (name == text)
            return value;
    return std::nullopt;
}

// Reads 1*DIGIT at pos, blanks around it skipped; false on anything else or overflow.
bool readNumber(const std::string &text, size_t &pos, unsigned int &value) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    const size_t start = pos;
    unsigned long long number = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        number = number * 10 + unsigned(text[pos] - '0');
        // Checked after every digit, so the 64-bit accumulator cannot wrap however long the digits
        // run: 4294967295 passes where unsigned int has 32 bits, 4294967296 fails.
        if (number > UINT_MAX)
            return false;
        ++pos;
    }
    if (pos == start)
        return false;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    value = unsigned(number);
    return true;
}

bool expect(const std::string &text, size_t &pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// "new/old" with an optional "(new-urgent/old-urgent)".
bool readCounts(const std::string &value, MessageSummary::Counts &counts) {
    // "2/8 (0/2)" gives 2 new, 8 old, 0 new urgent and 2 old urgent. A failure may leave the
    // counts partly filled, so the caller must discard them.
    size_t pos = 0;
    if (!readNumber(value, pos, counts.newMessages) || !expect(value, pos, '/') ||
        !readNumber(value, pos, counts.oldMessages))
        return false;
    if (pos == value.size())
        return true;
    // Once anything follows the old count, the whole urgent group is required, with nothing after
    // its closing parenthesis.
    return expect(value, pos, '(') && readNumber(value, pos, counts.newUrgent) && expect(value, pos, '/') &&
           readNumber(value, pos, counts.oldUrgent) && expect(value, pos, ')') && pos == value.size();
}

} // namespace

std::optional<MessageSummary> MessageSummary::parse(const std::string &body) {
    MessageSummary summary;
    bool statusRead = false;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string line = body.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (trimSummaryText(line).empty()) {
            if (statusRead)
                break; // the message headers that may follow are not part of the summary
            // Blank lines ahead of the status are tolerated; an empty body ends up here too and
            // yields nullopt after the loop.
            continue;
        }
        // Splits at the first colon only, so an account value such as a "sip:" URI keeps its own.
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        const std::string name = lowerAscii(trimSummaryText(line.substr(0, colon)));
        const std::string value = trimSummaryText(line.substr(colon + 1));
        if (!statusRead) {
            if (name != "messages-waiting")
                return std::nullopt;
            const std::string status = lowerAscii(value);
            if (status != "yes" && status != "no")
                return std::nullopt;
            summary.waiting = status == "yes";
            statusRead = true;
        } else if (name == "message-account") {
            summary.account = value;
        } else if (const auto contextClass = contextClassOf(name)) {
            Counts counts{*contextClass};
            if (!readCounts(value, counts))
                return std::nullopt;
            // A class named on two lines gets two entries, in body order; nothing is merged.
            summary.counts.push_back(counts);
        }
        if (end == body.size())
            break;
    }
    if (!statusRead)
        return std::nullopt;
    return summary;
}

} // namespace tavrel
