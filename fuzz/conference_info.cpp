// Conference-info notifications of a focus (RFC 4575): reading never crashes, what is read
// stays within the reader's bounds, and a state applies a document once only.
#include "fuzz/FuzzCheck.h"
#include "sdk/conference/ConferenceEventState.h"
#include "sdk/engine/ConferenceEventDocument.h"

using tavrel::ConferenceEventDocument;
using tavrel::ConferenceEventState;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string body = fuzz::bytesOf(data, size);
    const auto doc = ConferenceEventDocument::parse(body);
    ConferenceEventState state;
    const auto outcome = state.apply(body);
    // Both calls read the same bytes, so they must agree in both directions: no document goes with
    // Unreadable, and a document goes with some other outcome, even when the state then refuses
    // it.
    FUZZ_CHECK((outcome == ConferenceEventState::Outcome::Unreadable) == !doc, "the state reads as the reader does");
    if (!doc)
        return 0;
    FUZZ_CHECK(!doc->entity.empty(), "a document names its conference");
    FUZZ_CHECK(doc->part != ConferenceEventDocument::Part::Deleted, "a whole document is never deleted");
    FUZZ_CHECK(doc->users.size() <= ConferenceEventDocument::kMaxUsers, "users are bounded");
    for (const auto &user : doc->users) {
        FUZZ_CHECK(!user.entity.empty(), "a user names itself");
        FUZZ_CHECK(user.entity.size() <= ConferenceEventDocument::kMaxTextBytes, "texts are bounded");
        FUZZ_CHECK(user.endpoints.size() <= ConferenceEventDocument::kMaxEndpoints, "endpoints are bounded");
        for (const auto &endpoint : user.endpoints)
            FUZZ_CHECK(endpoint.media.size() <= ConferenceEventDocument::kMaxMedia, "media are bounded");
    }
    // Unreadable has already left through the return above, so only Applied and Gap may remain.
    // Stale would mean that a state just created already held a version, and it fails the first
    // check of the else branch.
    if (outcome == ConferenceEventState::Outcome::Applied) {
        FUZZ_CHECK(state.version() == doc->version, "the state takes the document's version");
        // Counted before the same document is applied a second time. The comparison notices users
        // added or dropped by that second apply, not changes within a user.
        const auto users = state.users().size();
        FUZZ_CHECK(state.apply(*doc) == ConferenceEventState::Outcome::Stale, "a version applies once");
        FUZZ_CHECK(state.users().size() == users, "a stale document changes nothing");
    } else {
        FUZZ_CHECK(outcome == ConferenceEventState::Outcome::Gap, "a fresh state refuses only a partial document");
        // A partial document has nothing to build on here, so refusing it must leave the state as
        // empty as it was created.
        FUZZ_CHECK(!state.hasState(), "a refused document leaves no state");
    }
    return 0;
}
