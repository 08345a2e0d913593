// The message-waiting figures of one account, shared by every model of that account; SDK thread.
#pragma once

struct AccountUserData {
    // New voice messages of the last summary received.
    int voicemailCount = 0;
    // Whether messages are waiting.
    bool showMwi = false;
};
