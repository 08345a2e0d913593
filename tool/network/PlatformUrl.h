// Which addresses the platform's clients may reach.
#pragma once

#include <QUrl>

namespace PlatformUrl {
// Only https with a host: a bearer token, a call's notes or a customer's number never travel
// in the clear, and a configuration pointing elsewhere (http, file, a bare path) sends nothing.
bool isAllowed(const QUrl &url);
} // namespace PlatformUrl
