// The previews of chat contents that notifications and conversation lists show; SDK thread.
#include "ToolModel.h"

#include "sdk/ChatMessage.h"
#include "sdk/Factory.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

namespace {
// The catalogue's text, or the English one while the key has no translation.
QString previewText(const char *key, const QString &english) {
    // With no translation loaded, tr hands back its source text, here the key itself, so equality
    // with the key is the sign that none exists.
    const QString translated = ToolModel::tr(key);
    return translated == QLatin1String(key) ? english : translated;
}

QString meetingText(const std::shared_ptr<tavrel::Content> &content) {
    // Content that yields no conference, or a state outside the three below, gives an empty text;
    // the list version takes that as nothing to show and moves on.
    const auto info = tavrel::Factory::get()->createConferenceInfoFromIcalendarContent(content);
    if (!info)
        return {};
    switch (info->getState()) {
    case tavrel::ConferenceInfo::State::New:
        return previewText("conference_invitation", u"Meeting invitation"_s);
    case tavrel::ConferenceInfo::State::Updated:
        return previewText("conference_invitation_updated", u"Meeting modification"_s);
    case tavrel::ConferenceInfo::State::Cancelled:
        return previewText("conference_invitation_cancelled", u"Meeting cancellation"_s);
    }
    return {};
}

QString voiceText(const std::shared_ptr<tavrel::Content> &content) {
    QString text = previewText("voice_recording_duration", u"Voice recording (%1)"_s);
    // A translation that lost its %1 would make arg return the text without the duration, so the
    // English pattern replaces it.
    if (!text.contains(u"%1"_s))
        text = u"Voice recording (%1)"_s;
    return text.arg(Utils::formatDuration(content->getFileDuration()));
}

bool isFileLike(const tavrel::Content &content) {
    return content.isFile() || content.isFileTransfer() || content.isFileEncrypted();
}
} // namespace

// The first content that has something to say decides the preview, while file names are only
// collected and shown when nothing else spoke. A file a.png followed by the text "hi" gives "hi";
// a.png and b.pdf alone give "a.png, b.pdf"; an empty list gives an empty text.
QString ToolModel::getMessageFromContent(const std::list<std::shared_ptr<tavrel::Content>> &contents) {
    Thread::mustBeInTavrelThread(sLog().arg(Q_FUNC_INFO));
    QString files;
    for (const auto &content : contents) {
        if (!content)
            continue;
        if (content->isText()) {
            // An empty text does not end the search, so a file or meeting after it can still
            // supply the preview.
            if (!content->getUtf8Text().empty())
                return QString::fromStdString(content->getUtf8Text());
        } else if (content->isVoiceRecording()) {
            // Tested before files: a recording that also counts as a file shows its duration, not
            // its file name.
            return voiceText(content);
        } else if (isFileLike(*content)) {
            if (!files.isEmpty())
                files += u", "_s;
            files += QString::fromStdString(content->getName());
        } else if (content->isIcalendar()) {
            const QString meeting = meetingText(content);
            if (!meeting.isEmpty())
                return meeting;
        } else if (content->isMultipart()) {
            // Its parts speak for it, by this same rule; parts that say nothing pass it over.
            const QString parts = getMessageFromContent(content->getParts());
            if (!parts.isEmpty())
                return parts;
        }
    }
    return files;
}

// The kinds are tested in the same order as in the list version, but there is no next content to
// fall back on, so an empty text or an unreadable meeting is returned as an empty preview.
QString ToolModel::getMessageFromContent(const std::shared_ptr<tavrel::Content> &content) {
    Thread::mustBeInTavrelThread(sLog().arg(Q_FUNC_INFO));
    if (!content)
        return {};
    if (content->isText())
        return QString::fromStdString(content->getUtf8Text());
    if (content->isVoiceRecording())
        return voiceText(content);
    if (isFileLike(*content))
        return QString::fromStdString(content->getName());
    if (content->isIcalendar())
        return meetingText(content);
    if (content->isMultipart())
        return getMessageFromContent(content->getParts());
    return {};
}

// Retraction is checked before the contents are read, so whatever a withdrawn message still
// carries never reaches the preview.
QString ToolModel::getMessageFromMessage(const std::shared_ptr<tavrel::ChatMessage> &message) {
    Thread::mustBeInTavrelThread(sLog().arg(Q_FUNC_INFO));
    if (!message)
        return {};
    // Plain text like every preview: the screens style a withdrawn message by its flag.
    if (message->isRetracted())
        return message->isOutgoing()
                   ? previewText("conversation_message_content_deleted_by_us_label", u"You have deleted this message"_s)
                   : previewText("conversation_message_content_deleted_label", u"This message has been deleted"_s);
    return getMessageFromContent(message->getContents());
}
