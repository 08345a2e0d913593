// Reads the body of a reply from the call-centre platform's REST service; any thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// The one step from a reply's bytes to what the platform's clients read fields from, apart from
// the transfer so that it can be checked on any text. A body is taken whole or refused whole.
class PlatformReply {
public:
    // The largest body taken. The platform's replies are a few kilobytes; a larger one is refused
    // before it is parsed, and the transfer is cut once it passes this size, so that a broken or
    // hostile server cannot make the client hold an unbounded body in memory.
    static constexpr qsizetype MaxBodyBytes = 1024 * 1024;

    // The body's JSON object; an empty object for an empty (or blank) body. std::nullopt for a
    // body longer than MaxBodyBytes or one that is not a single JSON object.
    static std::optional<QJsonObject> read(const QByteArray &body);
};
