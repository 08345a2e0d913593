// The contact-name look-up the voicemail inbox uses for caller numbers; GUI thread.
#pragma once

#include <QString>
#include <functional>

namespace VoicemailInbox {

class IContactNames {
public:
    virtual ~IContactNames() = default;
    // The completion runs exactly once, later (never inside lookup), on the GUI thread, with
    // the contact's name or an empty text when no contact matches.
    virtual void lookup(const QString &number, std::function<void(const QString &)> done) = 0;
};

} // namespace VoicemailInbox
