// One command text as it crosses the session bus from a later start to the running instance; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The bus delivers whole byte arrays, but any process of the session may call the running
// instance: a frame says how long its text is, so a cut or padded message, or bytes that never
// came from a start of the program, are refused whole instead of being read as a command.
//
// A frame is the four bytes "RCMD", the text's length in bytes (32 bits, big-endian) and the
// text in UTF-8. The text is printable: no control character, at most MaxTextBytes bytes.
namespace CommandFrame {

// Longer than any command or link a user types or a desktop hands over.
inline constexpr qsizetype MaxTextBytes = 8192;

// The frame of a text; empty when the text is empty, too long or not printable.
QByteArray encode(const QString &text);

// The text of one whole, well-formed frame; nothing otherwise.
std::optional<QString> decode(const QByteArray &frame);

// True for a text every character of which can be shown: no control or unassigned character.
bool isPrintable(const QString &text);

// The text as a log line may show it: each character that is not printable as \x{hex}.
QString printable(const QString &text);

// A later start's positional arguments as the texts it hands over: a command word takes the
// words after it up to the next command word or link, joined into one command text (a value
// with blanks is quoted); every other argument is a text of its own.
QStringList commandTexts(const QStringList &arguments, const std::function<bool(const QString &)> &isCommandWord);

} // namespace CommandFrame
