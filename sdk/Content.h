// One content of a chat message or a file of the user's profile: its MIME type, its text or its
// file (path, name, whether it is stored encrypted, a plain copy on request); any thread.
#pragma once

#include "sdk/Object.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

// A file content is local (a path, isFile) or sent by upload (isFileTransfer: a name, size, type
// and the server's address until it is downloaded to the path the application chose).
class Content : public Object {
public:
    Content() = default;
    explicit Content(std::string filePath) : m_filePath(std::move(filePath)) {}

    // MIME type and subtype, "text"/"plain" for a text body, "text"/"calendar" for an invitation.
    // A file of such a type (a note attached from disk, an .ics file, one announced for upload)
    // is a file: neither a text body nor an invitation, so it is uploaded and shown as a file.
    void setType(const std::string &type) { m_type = type; }
    std::string getType() const { return m_type; }
    void setSubtype(const std::string &subtype) { m_subtype = subtype; }
    std::string getSubtype() const { return m_subtype; }
    void setUtf8Text(const std::string &text) { m_text = text; }
    std::string getUtf8Text() const { return m_text; }
    bool isText() const { return m_type == "text" && m_subtype == "plain" && !holdsFile(); }
    bool isIcalendar() const { return m_type == "text" && m_subtype == "calendar" && !holdsFile(); }
    bool isMultipart() const { return m_type == "multipart"; }
    // The parts of a multipart content (a received multipart/mixed body), in order; none for
    // any other content.
    std::list<std::shared_ptr<Content>> getParts() const { return m_parts; }
    void addPart(const std::shared_ptr<Content> &part) {
        if (part)
            m_parts.push_back(part);
    }
    // A file sent by upload (its bytes fetched on demand) rather than carried in the message.
    void setFileTransfer(bool transfer) { m_fileTransfer = transfer; }
    bool isFileTransfer() const { return m_fileTransfer; }
    // Where the file-sharing server keeps the bytes of a file sent by upload (https), and until
    // when (RFC 3339, empty when the server gave no expiry); empty before the upload.
    void setFileTransferUrl(const std::string &url) { m_transferUrl = url; }
    const std::string &getFileTransferUrl() const { return m_transferUrl; }
    void setFileTransferExpiry(const std::string &until) { m_transferUntil = until; }
    const std::string &getFileTransferExpiry() const { return m_transferUntil; }
    bool isFile() const { return !m_filePath.empty() && !m_fileTransfer; }
    // A recording made by the voice-message recorder (a file with the voice-recording mark).
    void setVoiceRecording(bool voice) { m_voiceRecording = voice; }
    bool isVoiceRecording() const { return m_voiceRecording; }
    void setName(const std::string &name) { m_name = name; }
    std::string getName() const { return m_name; }
    // Milliseconds of a voice recording, 0 otherwise.
    void setFileDuration(int ms) { m_fileDurationMs = ms; }
    int getFileDuration() const { return m_fileDurationMs; }
    void setFilePath(const std::string &path) { m_filePath = path; }
    // Bytes of the file as announced or stored; 0 when unknown.
    void setSize(size_t size) { m_size = size; }
    size_t getFileSize() const { return m_size; }

    const std::string &getFilePath() const { return m_filePath; }
    // True when the file on disk carries the encrypted-file header.
    bool isFileEncrypted() const;
    // A new plain copy of the content (read through the file layer, so decrypted) in the plain
    // copy folder, readable by the owner alone; empty when the folder is unset, the content
    // cannot be read or the copy cannot be written (nothing half-written is left). The caller
    // deletes the copy after use.
    std::string exportPlainFile() const;

    // The folder of plain copies (created 0700 by its owner); empty: no copy can be made.
    static void setPlainCopyDir(const std::string &path);
    static std::string getPlainCopyDir();

private:
    bool holdsFile() const { return !m_filePath.empty() || m_fileTransfer; }

    std::string m_filePath;
    std::string m_type;
    std::string m_subtype;
    std::string m_text;
    std::string m_name;
    std::string m_transferUrl;
    std::string m_transferUntil;
    bool m_fileTransfer = false;
    bool m_voiceRecording = false;
    int m_fileDurationMs = 0;
    size_t m_size = 0;
    std::list<std::shared_ptr<Content>> m_parts;
};

} // namespace tavrel
