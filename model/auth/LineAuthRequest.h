// One SDK authentication request as the line authentication flow sees it; plain data, SDK thread.
#pragma once

#include <QString>

struct LineAuthRequest {
    QString username;
    QString domain;
    QString realm;
    // The SDK's authentication data already holds a password, or else an HA1 digest.
    bool hasSecret = false;
    // HTTP digest was asked for; any other method only ever prompts.
    bool digest = false;
};
