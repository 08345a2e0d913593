// The one seam through which the SDK reads and writes its files; SDK thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tavrel {

// Reads and writes go through the toolbox's default file system (vxkt_vfs_set_default): plain
// until the encrypted profile is prepared, encrypted afterwards, so every file user (Config,
// the call history, WAV files) follows without change. setInstance() replaces the whole seam.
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

    // Where write() stages the content: path + ".tmp", followed by the file's own suffix when
    // it has one ("a.wav" -> "a.wav.tmp.wav").
    static std::string temporaryPathFor(const std::string &path);
    // Removes what a write() to the path cut short by a kill left behind: the file at exactly
    // temporaryPathFor(path), never another one (nor a folder of that name). Acts on the first
    // call for a path in this process only, a writer's start, so it never takes the temporary
    // of a write under way later on (any thread).
    static void removeLeftoverTemporary(const std::string &path);

    static std::shared_ptr<FileLayer> instance();
    // Null restores the plain layer.
    static void setInstance(std::shared_ptr<FileLayer> layer);
};

} // namespace tavrel
