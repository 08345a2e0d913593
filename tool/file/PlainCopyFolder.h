// The folder of plain copies of encrypted profile files: owner-only (0700) inside the runtime
// directory, emptied at start; any thread.
#pragma once

#include <QString>

class PlainCopyFolder {
public:
    // "<runtime directory>/<application name>-plain"; empty without a runtime directory.
    static QString path();
    // Makes the folder 0700, or takes the existing one when it is a real folder of ours, and
    // deletes every copy an earlier run left in it; empty text (and a warning) when the folder
    // cannot be trusted (a link, another owner) or made.
    static QString prepare();
};
