// Bodies the network hands the SDK besides SDP: message-summary notifications (RFC 3842),
// presence documents (PIDF, RFC 3863) and WebDAV multi-status answers of address books (RFC
// 4918, RFC 6352). The first byte of the input chooses the reader, the rest is the body.
#include "fuzz/FuzzCheck.h"
#include "sdk/Address.h"
#include "sdk/dav/DavMultistatus.h"
#include "sdk/engine/MessageSummary.h"
#include "sdk/engine/PresenceDocument.h"

#include <QStringDecoder>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

using tavrel::DavMultistatus;
using tavrel::MessageSummary;
using tavrel::PresenceDocument;

namespace {

bool sameSummary(const std::optional<MessageSummary> &a, const std::optional<MessageSummary> &b) {
    if (!a || !b)
        return !a && !b;
    if (a->waiting != b->waiting || a->account != b->account || a->counts.size() != b->counts.size())
        return false;
    for (size_t i = 0; i < a->counts.size(); ++i) {
        const auto &x = a->counts[i];
        const auto &y = b->counts[i];
        if (x.contextClass != y.contextClass || x.newMessages != y.newMessages || x.oldMessages != y.oldMessages ||
            x.newUrgent != y.newUrgent || x.oldUrgent != y.oldUrgent)
            return false;
    }
    return true;
}

void checkSummary(const std::string &body) {
    const auto summary = MessageSummary::parse(body);
    // The account is taken only as an address: one that reads stays on its line.
    if (summary && !summary->account.empty())
        if (const auto address = tavrel::Address::parse(summary->account))
            FUZZ_CHECK(address->asString().find_first_of("\r\n") == std::string::npos,
                       "the voicemail account stays on its line");
    // A blank line ends the summary: what follows it is never read as counts.
    const std::string lineEnd = !body.empty() && body.back() == '\r' ? "\n" : "\r\n";
    FUZZ_CHECK(sameSummary(MessageSummary::parse(body + lineEnd + "\r\nVoice-Message: 9/9 (9/9)\r\n"), summary),
               "nothing after the blank line counts");
}

bool isUtf8(const std::string &text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder(QByteArrayView(text.data(), qsizetype(text.size())));
    return !decoder.hasError();
}

// Whether the prolog (the text before the first element, its processing instructions and
// comments aside) declares a document type. The words inside a processing instruction, a
// comment or an element's text declare nothing.
bool prologDeclaresType(const std::string &body) {
    static const std::pair<std::string_view, std::string_view> kSetAside[] = {{"<!--", "-->"}, {"<?", "?>"}};
    const std::string_view text(body);
    size_t at = 0;
    while (at < text.size()) {
        const std::string_view rest = text.substr(at);
        const auto aside = std::find_if(std::begin(kSetAside), std::end(kSetAside),
                                        [&](const auto &pair) { return rest.starts_with(pair.first); });
        if (aside != std::end(kSetAside)) {
            const size_t end = text.find(aside->second, at + aside->first.size());
            if (end == std::string_view::npos)
                return false;
            at = end + aside->second.size();
        } else if (rest.starts_with("<!DOCTYPE")) {
            return true;
        } else if (rest.front() == '<') {
            return false;
        } else {
            ++at;
        }
    }
    return false;
}

void checkPresence(const std::string &body) {
    const auto document = PresenceDocument::parse(body);
    if (!document)
        return;
    FUZZ_CHECK(body.size() <= PresenceDocument::kMaxBytes, "a document past the bound is refused");
    FUZZ_CHECK(!prologDeclaresType(body), "a document type declaration refuses the document");
    FUZZ_CHECK(document->notes.size() <= PresenceDocument::kMaxNotes, "the notes are bounded in number");
    for (const auto &note : document->notes) {
        FUZZ_CHECK(note.content.size() <= PresenceDocument::kMaxNoteBytes, "a note is bounded");
        FUZZ_CHECK(isUtf8(note.content), "a note is whole UTF-8");
        FUZZ_CHECK(note.content.empty() ||
                       (!std::isspace(static_cast<unsigned char>(note.content.front())) &&
                        !std::isspace(static_cast<unsigned char>(note.content.back()))),
                   "a note is trimmed");
    }
    FUZZ_CHECK(document->activity == "other" || document->activityDescription.empty(),
               "only an other activity is described");
}

void checkMultistatus(const std::string &body) {
    const QByteArray bytes = QByteArray::fromStdString(body);
    const auto all = DavMultistatus::parse(bytes, 64);
    if (!all)
        return;
    FUZZ_CHECK(all->size() <= 64, "at most the bound of responses is read");
    const auto larger = DavMultistatus::parse(bytes, 1024);
    FUZZ_CHECK(larger && larger->size() == all->size(), "a larger bound reads the same answer");
    if (!all->empty())
        FUZZ_CHECK(!DavMultistatus::parse(bytes, all->size() - 1), "a larger answer is refused as a whole");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const std::string body = fuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        checkSummary(body);
        break;
    case 1:
        checkPresence(body);
        break;
    default:
        checkMultistatus(body);
    }
    return 0;
}
