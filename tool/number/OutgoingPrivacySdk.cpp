// Writes hide my number into the SDK parameters of an outgoing call.
#include "tool/number/OutgoingPrivacySdk.h"

#include "tool/number/OutgoingPrivacy.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

void OutgoingPrivacySdk::applyPrivacyMask(TavrelCallParams *params, quint32 mask) {
    Thread::mustBeInTavrelThread(u"[OutgoingPrivacySdk] applyPrivacyMask"_s);
    if (!params || mask == 0)
        return;
    // An exact comparison, not a bit test: identity with user privacy (8 | 1 = 9) must go to the
    // SDK setting below.
    if (mask == OutgoingPrivacy::kIdentityPrivacy) {
        tavrel_call_params_add_custom_header(params, "Privacy", "id");
        return;
    }
    tavrel_call_params_set_privacy(params, mask);
}

// hideMask(false) is identity privacy alone, so hiding always takes the custom header path.
// Without hiding, even the thread check is skipped.
void OutgoingPrivacySdk::applyHideMyNumber(TavrelCallParams *params, bool hide) {
    if (hide)
        applyPrivacyMask(params, OutgoingPrivacy::hideMask(false));
}
