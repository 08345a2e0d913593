// Recordings and WAV files as they lie on disk, whatever became of them (cut, another program's
// file under our name): reading never reads past the file, and what is read fits what the file
// says of itself. The input is the file's content; it is read both as a WAV file and as a
// recording (WAV or Matroska by its bytes).
#include "fuzz/FuzzCheck.h"
#include "sdk/WavFile.h"
#include "sdk/media/RecordingFile.h"

#include <QFile>
#include <QTemporaryDir>

using tavrel::RecordingFile;
using tavrel::WavFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid(), "a folder for the file");
    const std::string path = folder.filePath(QStringLiteral("recording.mkv")).toStdString();
    {
        QFile file(QString::fromStdString(path));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size),
                   "the file is written");
    }

    std::string pcm;
    const auto info = WavFile::read(path, &pcm);
    if (info) {
        FUZZ_CHECK(info->sampleRate > 0 && info->channels > 0, "a WAV file has a rate and channels");
        FUZZ_CHECK(info->bitsPerSample > 0, "a WAV file has a sample size");
        FUZZ_CHECK(pcm.size() + 20 <= size && int64_t(pcm.size()) == info->dataBytes,
                   "the data read is what the file holds of its data chunk");
        FUZZ_CHECK(info->durationMs() >= 0, "a duration is never negative");
    }

    const auto audio = RecordingFile::read(path);
    if (audio) {
        FUZZ_CHECK(audio->sampleRate > 0, "a recording has a rate");
        if (info)
            FUZZ_CHECK(audio->mono.size() == pcm.size() / (2 * size_t(info->channels)),
                       "a WAV recording gives one sample per frame of its data");
    }
    return 0;
}
