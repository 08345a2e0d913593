// Where a received chat file may be written and deleted: a name of its own in the download
// folder, never outside it; SDK thread.
#pragma once

#include <QString>

// The announced name is the peer's text: only a plain file name is taken. A name that is empty,
// "." or "..", holds a path separator or a control character becomes kFallbackName; a name
// longer than a file system takes (255 bytes) is cut, its suffix kept. Paths are compared by
// their canonical form (links resolved), never by a text prefix.
class ChatDownloadName {
public:
    static constexpr const char *kFallbackName = "received-file";

    // The configured download folder ([ui] download_folder), else the default one, cleaned and
    // ending with "/". Read from the SDK thread's settings, so no GUI object is touched.
    static QString downloadFolder();
    static QString safeName(const QString &announced);
    // folder + safeName, made free by the " (n)" rule (n up to 99); empty when no free name is
    // left or the result would not lie in the folder itself.
    static QString pathInFolder(const QString &folder, const QString &announced);
    // Whether path names a file directly in the folder (its canonical parent is the folder's
    // canonical path); false for a folder that does not exist.
    static bool isInFolder(const QString &path, const QString &folder);
};
