// PLACEHOLDER of the chat's shared-files list: only its filter kinds, for the contact pages until the chat messages land; GUI thread.
#pragma once

#include <QObject>

// The kinds of shared files a list keeps. The list itself is the chat messages' own
// (chat is off by default); the contact pages need only these values to open it.
class ChatMessageFileProxy : public QObject {
    Q_OBJECT

public:
    enum class FilterContentType { All = 0, Medias = 1, Documents = 2 };
    Q_ENUM(FilterContentType)

    using QObject::QObject;
};
