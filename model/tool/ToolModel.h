// SDK helpers shared by every model; static, SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Config.h"

#include <QString>
#include <memory>

class ToolModel {
public:
    // The SDK address for text typed by a person (SIP address, user name or phone number);
    // null when nothing can be made of it. A text the SDK rejects that starts with the element
    // "sip" (lower case) is tried once more without it. Never applies the international prefix.
    static std::shared_ptr<tavrel::Address> interpretUrl(const QString &address);
    // The SIP user-agent name. Minimal placeholder (product and version only); the issue of
    // the SDK utilities replaces it with the full "%1 (%2) %3 Qt/%4 SipSDK" text.
    static QString computeUserAgent(const std::shared_ptr<tavrel::Config> &config);
};
