#include "sdk/engine/DialogMatch.h"

#include "sdk/engine/InviteSession.h"
#include "sdk/engine/SipMessage.h"

namespace tavrel {

DialogMatch matchDialog(const InviteSession &session, const SipMessage &request) {
    if (request.callId() != session.callId())
        return DialogMatch::Outside;
    const std::string method = request.method();
    const std::string fromTag = SipMessage::tagOf(request.header("From"));
    const std::string toTag = SipMessage::tagOf(request.header("To"));
    if (!toTag.empty())
        return toTag == session.localTag() && fromTag == session.remoteTag() ? DialogMatch::InDialog
                                                                             : DialogMatch::OtherDialog;
    // Without a To tag only the CANCEL of the caller's INVITE belongs to the dialog.
    if (method == "CANCEL")
        return !session.isOutgoing() && fromTag == session.remoteTag() ? DialogMatch::InDialog
                                                                       : DialogMatch::OtherDialog;
    if (method != "INVITE")
        return DialogMatch::Outside;
    // The caller's INVITE again on another branch, or our own INVITE come back to us.
    const std::string &opener = session.isOutgoing() ? session.localTag() : session.remoteTag();
    return fromTag == opener ? DialogMatch::Merged : DialogMatch::Outside;
}

} // namespace tavrel
