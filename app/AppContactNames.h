// Contact names for the voicemail inbox's caller numbers: looked up in the SDK thread, answered
// on the GUI thread; called on the GUI thread.
#pragma once

#include "core/voicemail/IContactNames.h"

class AppContactNames : public VoicemailInbox::IContactNames {
public:
    // The completion runs later on the GUI thread with the contact's name, or an empty text when
    // the number finds no contact or there is no core owner yet. It is never called when the
    // application object or the core owner goes away before the answer.
    void lookup(const QString &number, std::function<void(const QString &)> done) override;
    // The SDK-thread step: the name of the number's contact, empty when none. SDK thread.
    static QString contactName(const QString &number);
};
