// Which INVITE dialog an incoming request belongs to; SDK thread.
#pragma once

namespace tavrel {

class InviteSession;
class SipMessage;

// What a request that carries the Call-ID of a call is to the call's dialog.
enum class DialogMatch {
    // Call-ID and both tags are the dialog's (RFC 3261 section 12.2.2), or it is the CANCEL of
    // the INVITE that opened it.
    InDialog,
    // A copy of the INVITE that opened the dialog, or of our own, that came another way
    // (another branch of a forking proxy, a loop): no To tag, the same Call-ID and From tag.
    // Answered 482 (section 8.2.2.2), never taken for a re-INVITE.
    Merged,
    // A To tag that is not this dialog's: 481 (section 12.2.2).
    OtherDialog,
    // No To tag and not the dialog's own INVITE: a request outside any dialog.
    Outside,
};

DialogMatch matchDialog(const InviteSession &session, const SipMessage &request);

} // namespace tavrel
