// The voicemail REST paths of the platform; any thread, no state.
#pragma once

#include <QString>

namespace VoicemailInbox::Contract {

// "/api/phone/v1/voicemail".
QString listPath();
// The list path, "/" and the id's UTF-8 bytes percent-encoded except RFC 3986's unreserved
// characters (upper-case hex digits): a "/" in an id stays inside one segment.
QString itemPath(const QString &id);
QString audioPath(const QString &id);
QString heardPath(const QString &id);

} // namespace VoicemailInbox::Contract
