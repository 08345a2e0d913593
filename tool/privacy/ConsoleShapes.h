// The console's number expression read by hand at one place of an ASCII line; pure, any thread.
#pragma once

#include <QStringView>

#include <optional>

namespace Redaction {

// Which of the expression's alternatives matched, in the order it tries them.
enum class ConsoleShape {
    ControlEscape,  // %(?:[01][0-9A-Fa-f]|7[Ff])
    EncodedEscape,  // %[0-9A-Fa-f]{2}
    SourcePosition, // a line and column after a source file's name ("Main.qml:12:3")
    Pointer,        // 0x and hex digits standing alone
    Suite,          // a crypto suite's or hash algorithm's name holding "SHA1"
    Readable,       // a clock time, a date or a version
    NumberRun,      // a "+" and digits over the separators of one number, or a digit
};

struct ConsoleShapeMatch {
    ConsoleShape shape;
    qsizetype end;
};

// The match the console's number expression (ConsoleRedaction.cpp; withSuites: the one with the
// suite names) gives anchored at `at` of a text whose every character is ASCII, where \p{L} is a
// letter, \p{N} a digit and \p{M} nothing; none when it has no match there. Every match starts on
// a digit, a "+" or a "%", or with the suite names on a letter.
std::optional<ConsoleShapeMatch> readConsoleShape(QStringView text, qsizetype at, bool withSuites);

} // namespace Redaction
