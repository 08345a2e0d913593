// What one decision round of the line authentication flow found and chose; plain data, SDK thread.
#pragma once

#include "model/auth/LineSecretBroker.h"

#include <QString>

struct LineAuthDecision {
    bool registration = false;
    QString nonce; // the taken challenge's nonces; empty when none was pending
    bool challengeWasRegistration = false;
    bool hasSecret = false;
    bool callActive = false;
    LineSecretBroker::Kind kind = LineSecretBroker::Kind::AskUser;
    // A secret for a REGISTER challenge while another REGISTER challenge of the same user and
    // realm is pending: not installed, the next challenge is taken.
    bool retry = false;
    bool install = false;
    bool refreshRegister = false;
};
