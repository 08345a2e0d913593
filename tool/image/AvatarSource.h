// Which contact pictures a screen may load: only those of the avatars folder; any thread.
#pragma once

#include <QString>

// A picture URI that comes with a contact, an account or a look-up is shown only when it names
// a plain file of the avatars folder through the "avatar" image provider; anything else
// (file:, https:, a path, another provider) is never fetched and the avatar shows initials.
class AvatarSource {
public:
    static constexpr const char *Prefix = "image://avatar/";
    // The URI itself when it is "image://avatar/<plain file name>", else empty.
    static QString pictureSource(const QString &uri);
};
