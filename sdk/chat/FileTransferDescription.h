// The description of a file sent by upload, carried in a MESSAGE instead of the file: the XML of
// the RCS file transfer over HTTP (GSMA RCC.07, application/vnd.gsma.rcs-ft-http+xml); a value,
// any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

// Only the file-info of type "file" is read (a thumbnail's is skipped, never fetched). The
// reader takes a peer's text: no document type or entity, bounded size and element count, the
// root <file> of the fthttp namespace, a size in decimal digits, a name that is a plain file
// name (no path separator, control character, "." or ".."), a two-part MIME type (else
// application/octet-stream) and an https address with a host and no user part; anything else
// refuses the whole description. A voice recording carries the audio-message playing length
// (am:playing-length, seconds) of the rram namespace.
struct FileTransferDescription {
    static constexpr const char *kMediaType = "application/vnd.gsma.rcs-ft-http+xml";
    static constexpr size_t kMaxBytes = 16 * 1024;
    static constexpr size_t kMaxNameBytes = 1024;
    static constexpr size_t kMaxUrlBytes = 2048;

    uint64_t size = 0;
    std::string name;
    std::string contentType = "application/octet-stream";
    std::string url;
    // RFC 3339; empty when the server gave no expiry.
    std::string until;
    bool voiceRecording = false;
    // Seconds; meaningful for a voice recording.
    int playingLength = 0;

    std::string toXml() const;
    static std::optional<FileTransferDescription> parse(const std::string &xml);

    // Whether the text may stand as the announced file name.
    static bool isPlainFileName(const std::string &name);
    // An https URL with a host, no user part, no fragment, within kMaxUrlBytes.
    static bool isUsableUrl(const std::string &url);
};

} // namespace tavrel
