// The one seam through which the SDK reads and writes its files; SDK thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tavrel {

// The plain implementation reads and writes files as they are; the encrypted file layer
// replaces it with setInstance() and every file user (Config first) follows without change.
class FileLayer {
public:
    virtual ~FileLayer() = default;

    // The whole content, or nullopt when the file exists but cannot be read. A missing file
    // reads as nullopt too; exists() tells the two apart.
    virtual std::optional<std::string> read(const std::string &path);
    // Replaces the file atomically (temporary file in the same folder, then rename).
    // false on any failure; the old file is then unchanged.
    virtual bool write(const std::string &path, const std::string &content);
    virtual bool exists(const std::string &path);
    // Whether write() can be expected to succeed: the file (or, when missing, its folder)
    // is writable for this process.
    virtual bool isWritable(const std::string &path);

    static std::shared_ptr<FileLayer> instance();
    // Null restores the plain layer.
    static void setInstance(std::shared_ptr<FileLayer> layer);
};

} // namespace tavrel
