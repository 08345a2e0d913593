// UTF-8 bytes as text with every character kept; stateless, any thread.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// QString::fromUtf8 drops a leading U+FEFF as a byte-order mark; bytes kept in our own files
// and records (a password, a queued outcome) read back as they were. Stateless: a sequence cut
// off at the end reads as a replacement character, not as the start of more input.
inline QString utf8TextKeepingEveryCharacter(QByteArrayView utf8) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(utf8);
}
