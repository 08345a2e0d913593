// The synthesised audio of a text-to-speech reply, and the template placeholders left in a
// text; pure, any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace TtsWav {

// The WAV bytes when the body is a playable PCM WAV ("RIFF" first), or a JSON object carrying
// one in strict standard base64 under "wav", else "audio".
std::optional<QByteArray> fromResponse(const QByteArray &body);
// Each distinct "{...}" of 1 to 40 characters that are neither braces nor white space, braces
// included, in order of first appearance.
QStringList placeholders(const QString &text);

} // namespace TtsWav
