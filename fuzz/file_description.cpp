// Descriptions of files sent by upload, from peers (RCS file transfer over HTTP): reading never
// crashes; a description taken names a plain file name and an https address with a host, never a
// path or another scheme; and what we write of it (when we pass a file on) reads back the same
// and writes the same again.
#include "fuzz/FuzzCheck.h"
#include "sdk/chat/FileTransferDescription.h"

#include <QUrl>

using tavrel::FileTransferDescription;

namespace {

bool same(const FileTransferDescription &a, const FileTransferDescription &b) {
    return a.size == b.size && a.name == b.name && a.contentType == b.contentType && a.url == b.url && a.until == b.until &&
           a.voiceRecording == b.voiceRecording && a.playingLength == b.playingLength;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes = fuzz::bytesOf(data, size);
    const auto first = FileTransferDescription::parse(bytes);
    if (!first)
        return 0;
    FUZZ_CHECK(FileTransferDescription::isPlainFileName(first->name), "a name taken is a plain file name");
    FUZZ_CHECK(first->name.find('/') == std::string::npos && first->name.find('\\') == std::string::npos &&
                   first->name != "." && first->name != "..",
               "a name taken names no other folder");
    const QUrl url(QString::fromStdString(first->url), QUrl::StrictMode);
    FUZZ_CHECK(url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty(),
               "an address taken is https with a host and no user");
    FUZZ_CHECK(first->contentType.find('/') != std::string::npos, "a type taken has two parts");
    FUZZ_CHECK(first->playingLength >= 0, "a playing length is never negative");
    const std::string written = first->toXml();
    const auto second = FileTransferDescription::parse(written);
    FUZZ_CHECK(second.has_value(), "a description we wrote reads");
    FUZZ_CHECK(same(*first, *second), "a written description reads back the same");
    FUZZ_CHECK(second->toXml() == written, "writing is stable");
    return 0;
}
