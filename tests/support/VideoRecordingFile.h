#pragma once

#include <QSize>
#include <QString>

// A recording with a video track, as a video call's recorder would leave it: Matroska holding a
// VP8 picture track and a PCM sound track. Written with FFmpeg's libraries directly, never by the
// application's own recorder (which writes sound only), so the probe and player read a file they
// did not make.
namespace VideoRecordingFile {
// Writes `durationMs` of a moving colour picture (160x120 unless told) at 10 frames a second and
// a quiet 8 kHz tone; false (and no file left) when the libraries lack the encoder or the file
// cannot be made.
bool write(const QString &path, int durationMs, QSize pictureSize = QSize(160, 120));
} // namespace VideoRecordingFile
