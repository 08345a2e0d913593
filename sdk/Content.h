// A file of the user's profile as chat contents and thumbnails see it: its path, whether it is
// stored encrypted, and a plain copy on request; any thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class Content : public Object {
public:
    explicit Content(std::string filePath) : m_filePath(std::move(filePath)) {}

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
};

} // namespace tavrel
