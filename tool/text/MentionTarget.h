// A participant that an "@name" in chat text may name, as the rich-text encoder needs it; a value, any thread.
#pragma once

#include <QList>
#include <QString>

// Read from a conversation in the SDK thread, then handed to the encoder, which needs no SDK
// object: the user name an "@" word must equal (letter case included), the address the mention
// opens and the contact's display name shown in its place (empty: the word is shown as typed).
struct MentionTarget {
    QString username;
    QString address;
    QString displayName;
};

using MentionTargets = QList<MentionTarget>;
