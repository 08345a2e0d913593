// One content of a chat message or a file of the user's profile: its MIME type, its text or its
// file (path, name, whether it is stored encrypted, a plain copy on request); any thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// Stand-in of the chat area: contents carry what the desktop notifier reads of a message (text,
// file transfer, voice recording, meeting invitation); the chat issue completes them.
class Content : public Object {
public:
    Content() = default;
    explicit Content(std::string filePath) : m_filePath(std::move(filePath)) {}

    // MIME type and subtype, "text"/"plain" for a text body, "text"/"calendar" for an invitation.
    void setType(const std::string &type) { m_type = type; }
    std::string getType() const { return m_type; }
    void setSubtype(const std::string &subtype) { m_subtype = subtype; }
    std::string getSubtype() const { return m_subtype; }
    void setUtf8Text(const std::string &text) { m_text = text; }
    std::string getUtf8Text() const { return m_text; }
    bool isText() const { return m_type == "text" && m_subtype == "plain"; }
    bool isIcalendar() const { return m_type == "text" && m_subtype == "calendar"; }
    bool isMultipart() const { return m_type == "multipart"; }
    // A file sent by upload (its bytes fetched on demand) rather than carried in the message.
    void setFileTransfer(bool transfer) { m_fileTransfer = transfer; }
    bool isFileTransfer() const { return m_fileTransfer; }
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
    std::string m_filePath;
    std::string m_type;
    std::string m_subtype;
    std::string m_text;
    std::string m_name;
    bool m_fileTransfer = false;
    bool m_voiceRecording = false;
    int m_fileDurationMs = 0;
    size_t m_size = 0;
};

} // namespace tavrel
