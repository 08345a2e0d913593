// Writes hide my number into the SDK parameters of an outgoing call; static functions, SDK thread.
#pragma once

#include "sdk/c/tavrel_call_c.h"

#include <QtGlobal>

// Called while an outgoing call's parameters are prepared, after the caller's custom headers
// (so its "Privacy" header is the only one) and before the invitation is sent.
class OutgoingPrivacySdk {
public:
    OutgoingPrivacySdk() = delete;

    // 0 or null parameters: nothing. Identity privacy alone becomes the custom header
    // "Privacy: id", leaving the From header as the SDK builds it; any other mask goes to the
    // SDK's privacy setting (user privacy makes the From anonymous).
    static void applyPrivacyMask(TavrelCallParams *params, quint32 mask);
    // Hiding asks for identity privacy alone; not hiding changes nothing.
    static void applyHideMyNumber(TavrelCallParams *params, bool hide);
};
