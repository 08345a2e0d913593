// The display texts of a supervision call; any thread.
#pragma once

#include <QString>

namespace quillet::supervisor {

struct SpyCallDisplay {
    QString name;
    QString address;
    QString username;
};

namespace SpyCallPresentation {
// Whether the text shows an address, a URI, a host name or an IP address.
bool containsTechnicalDetail(const QString &text);
// The trimmed name, or empty when it is blank or shows a technical detail.
QString sanitizeAgentName(const QString &name);
// "Supervision — name", or "Supervision" without a name fit to show.
QString agentLabel(const QString &name);
// The label as name and address; the user name stays empty.
SpyCallDisplay spyDisplay(const QString &name);
} // namespace SpyCallPresentation

} // namespace quillet::supervisor
