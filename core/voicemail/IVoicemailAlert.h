// What the voicemail inbox asks of its host to announce new voicemail; GUI thread.
#pragma once

#include <QString>

namespace VoicemailInbox {

class IVoicemailAlert {
public:
    virtual ~IVoicemailAlert() = default;
    // True while the user's do-not-disturb switch is on: nothing is announced then.
    virtual bool dndEnabled() const = 0;
    // Shows a desktop alert with the title and the text.
    virtual void show(const QString &title, const QString &text) = 0;
};

} // namespace VoicemailInbox
