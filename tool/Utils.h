// The UI facade (QML UtilsCpp): calls, windows and popups, look-ups answered later, files, dates, names and countries; static members, thread per member.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/text/MentionTarget.h"
#include "tool/thread/AbstractObject.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QLocale>
#include <QObject>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

class QQuickWindow;
class VariantObject;

// Every member is static: the instance QML gets (a child of its engine) only routes calls.
// Members that touch windows, the cursor or the clipboard, and the style look-ups, run on the
// GUI thread; the others may run on any thread unless their comment says otherwise. A member
// that makes the SDK act posts a copy of its arguments to the core owner's thread and returns;
// its failure comes back as an error popup. A look-up whose answer needs the SDK thread returns
// a VariantObject at once (owned by QML) whose value arrives later.
class Utils : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit Utils(QObject *parent = nullptr);

    // "[Utils]: %1": the context of the GUI-thread checks, to be filled with the signature.
    static QString sLog();

    // Creates a parentless T owned by a std::shared_ptr that releases it with deleteLater, so the
    // last owner may let go in any thread. Every model paired by a SafeConnection is made here.
    // If the shared pointer cannot be built, std::shared_ptr hands the object to the deleter
    // (deleteLater) and the exception is passed on.
    template <typename T, typename... Args>
    static std::shared_ptr<T> makeQObject_ptr(Args &&...args) {
        static_assert(std::is_base_of_v<QObject, T>, "makeQObject_ptr needs a QObject subclass");
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...), &Utils::deleteLaterDeleter);
    }

    // --- Numbers, parties and SDK strings (any thread)
    // The text unchanged when enabled is false, else with its phone-number-like runs masked.
    Q_INVOKABLE static QString maskPhone(const QString &raw, bool enabled);
    // "primaryText", "secondaryText" and "dialNumber" of the party; an empty countryCode means
    // the configured country.
    Q_INVOKABLE static QVariantMap formatRemoteParty(const QString &address, const QString &contactBookName = QString(),
                                                     const QString &assertedIdentity = QString(),
                                                     const QString &countryCode = QString());
    // The digits to dial back, or the service code; empty for anything else.
    Q_INVOKABLE static QString getDialNumber(const QString &address);
    // What calls a party back: its dial number, else its address when a user part names the
    // party (a colleague's extension); empty for a withheld identity.
    Q_INVOKABLE static QString getCallBackTarget(const QString &address);
    // The number or service code a typed text names for a dial or transfer, in dialable form;
    // empty for a name or an address with letters in its user part.
    Q_INVOKABLE static QString sanitizeDialInput(const QString &raw);
    // The extension or SIP address a transfer field names when it names no number ("agent2",
    // "agent2@host"), or "".
    Q_INVOKABLE static QString dialAddressInput(const QString &raw);
    // The user part of an address without its scheme.
    Q_INVOKABLE static QString getUsername(const QString &address);
    // The configured country's ISO code; empty until the SDK thread stored one.
    static QString getConfiguredCountryCode();
    // "RururarEzov-Desktop/<application version>".
    static QString getApplicationProduct();
    // "<OS product type, spaces as ->/<OS product version without spaces>".
    static QString getOsProduct();
    // QString to the SDK's string: UTF-8 when Constants::TavrelLocaleEncoding is exactly
    // "UTF-8", else the local 8-bit encoding.
    static std::string appStringToCoreString(const QString &text);
    // The SDK's string to QString, by the same rule.
    static QString coreStringToAppString(const std::string &text);
    // Rows for the UI, with exactly these keys.
    static QVariantMap createDialPlanVariant(const QString &flag, const QString &text);
    static QVariantMap createDeviceVariant(const QString &id, const QString &name);
    static QVariantMap createFriendAddressVariant(const QString &label, const QString &address);
    static QVariantMap createFriendDeviceVariant(const QString &name, const QString &address,
                                                 TavrelEnums::SecurityLevel securityLevel);

    // --- Placing calls (GUI thread)
    // A phone number (one with a dial number) is dialled by its digits through the dial plan;
    // anything else is called as written. mediaEncryption None means the setting's choice. A
    // refusal reaches the call list's failure notifier and an error popup.
    Q_INVOKABLE static void createCall(const QString &sipAddress, const QVariantMap &options = {},
                                       TavrelEnums::MediaEncryption mediaEncryption = TavrelEnums::MediaEncryption::None,
                                       const QString &prepareTransfertAddress = QString(),
                                       const QHash<QString, QString> &headers = {});
    Q_INVOKABLE static void createConferenceCall(const QString &conferenceAddress, const QVariantMap &options = {});
    Q_INVOKABLE static void createGroupCall(const QString &subject, const QStringList &participantAddresses);
    // Hands the meeting (a ConferenceInfoGui) to the call window (made when missing, without a
    // call) as its property "conferenceInfo" and shows the window; null or anything else does
    // nothing.
    Q_INVOKABLE static void setupConference(QObject *confGui);
    // Plays the key of the first character (Latin-1; 0 when empty or beyond) locally for 200 ms
    // and returns once the SDK thread has started it.
    Q_INVOKABLE static void playDtmf(const QString &dtmf);

    // --- Windows, popups and desktop helpers (GUI thread, except showInformationPopup)
    Q_INVOKABLE static QObject *getMainWindow();
    Q_INVOKABLE static QObject *getLastActiveWindow();
    Q_INVOKABLE static void setLastActiveWindow(QObject *data);
    // The call handle is a CallGui; anything else counts as none.
    Q_INVOKABLE static QObject *getOrCreateCallsWindow(QObject *callGui = nullptr);
    Q_INVOKABLE static void openCallsWindow(QObject *call);
    Q_INVOKABLE static void closeCallsWindow();
    // Restores, shows, raises and activates the window, then retries bringing it to the front
    // every 150 ms until it is in the foreground, 12 times at most.
    Q_INVOKABLE static void smartShowWindow(QObject *window);
    // smartShowWindow, unless the keep-in-background setting is on: then a hidden window is
    // shown minimised and a visible one left where it is.
    Q_INVOKABLE static void showCallsWindow(QObject *window);
    // Calls the window's QML function showInformationPopup(title, description, isSuccess),
    // queued when called outside the window's thread; a null window means the main window.
    // Any thread.
    Q_INVOKABLE static void showInformationPopup(const QString &title, const QString &description, bool isSuccess = true,
                                                 QObject *window = nullptr);
    // Whether a link from shown text may go to the desktop: http, https, mailto, tel, sip and
    // sips only, so a crafted file: or custom-scheme link in a peer's or server's text never
    // reaches a local handler.
    Q_INVOKABLE static bool isExternalLinkAllowed(const QString &link);
    // Hands an allowed link to the desktop's handler; a refused one is logged. True when handed.
    Q_INVOKABLE static bool openExternalLink(const QString &link);
    // Pushes an override cursor unless the top one already has that shape.
    Q_INVOKABLE static void setGlobalCursor(Qt::CursorShape cursor);
    Q_INVOKABLE static void restoreGlobalCursor();
    Q_INVOKABLE static QString getClipboardText();
    // True when the clipboard reads back a non-empty text.
    Q_INVOKABLE static bool copyToClipboard(const QString &text);
    // Shows an existing local folder (the home folder when empty) in the desktop's file
    // manager; false, with a warning, for anything else.
    Q_INVOKABLE static bool openNativeDialog(const QString &currentFolder = QString());
    // --- Settings and recordings pages (UtilsPages.cpp; any thread)
    // A dialog's file URL as a local path, percent-decoded ("file:///a%20b" is "/a b"); a plain
    // path is returned as it is, any other scheme gives "".
    Q_INVOKABLE static QString toLocalFile(const QVariant &url);
    // The local paths of the dropped or chosen URLs that name an existing regular file, in
    // their order, percent-decoded ("file:///a%20b.txt" is "/a b.txt"); web links, folders,
    // devices and missing files are left out.
    Q_INVOKABLE static QStringList localFilesOf(const QVariantList &urls);
    // A local path as a file URL, percent-encoded where needed; "" for an empty path.
    Q_INVOKABLE static QUrl fromLocalFile(const QString &path);
    // Why a typed display name is refused ("" when it is fine): control characters, or more
    // than 128 characters once trimmed.
    Q_INVOKABLE static QString displayNameProblem(const QString &name);
    // Every word's first letter in upper case, the rest unchanged (month headings).
    Q_INVOKABLE static QString capitalizeWords(const QString &text);
    // A uniformly drawn index below size; 0 when size is 0 or less.
    Q_INVOKABLE static int getRandomIndex(int size);

    // --- Presence, registration and style look-ups (GUI thread)
    // Read by name from one process-wide instance of the style files; an invalid colour or an
    // empty URL when the name is not defined.
    static QColor getDefaultStyleColor(const QString &name);
    static QUrl getAppIcon(const QString &name);
    Q_INVOKABLE static QColor getPresenceColor(TavrelEnums::Presence presence);
    Q_INVOKABLE static QColor getPresenceBackgroundColor(TavrelEnums::Presence presence);
    Q_INVOKABLE static QUrl getPresenceIcon(TavrelEnums::Presence presence);
    Q_INVOKABLE static QString getPresenceStatus(TavrelEnums::Presence presence);
    static QUrl getRegistrationStateIcon(TavrelEnums::RegistrationState state);

    // --- Look-ups answered later (GUI thread). Null while the SDK core is not started.
    Q_INVOKABLE static VariantObject *getDisplayName(const QString &address);
    Q_INVOKABLE static VariantObject *isMe(const QString &address);
    Q_INVOKABLE static VariantObject *isLocal(const QString &address);
    Q_INVOKABLE static VariantObject *haveAccount();
    Q_INVOKABLE static VariantObject *interpretUrl(const QString &uri);
    // The user's account whose identity weakly equals the address, as a new AccountGui owned by
    // the look-up (deleted when a new answer replaces it or the look-up goes); no value when none.
    Q_INVOKABLE static VariantObject *findLocalAccountByAddress(const QString &address);
    // The stored contact of the address as a new FriendGui owned by the look-up, like the
    // account above; no value when none or while the SDK core is not On. Recomputed when a
    // contact with that address is created, changed or removed.
    Q_INVOKABLE static VariantObject *findFriendByAddress(const QString &address);
    // The one-to-one conversation (a ChatGui) with the address, made when there is none; null
    // before the core has started. A room that cannot be made gives no value and an error popup.
    Q_INVOKABLE static VariantObject *getChatForAddress(const QString &address);
    // The conversation of a call (a CallGui): the one-to-one room with its remote party, made
    // when there is none; null before the core has started or without a call.
    Q_INVOKABLE static VariantObject *getCurrentCallChat(QObject *call);
    // A new group conversation; a group that cannot be made gives no value and an error toast.
    Q_INVOKABLE static VariantObject *createGroupChat(const QString &subject, const QStringList &participantAddresses);
    // The contact's picture URI; empty text when there is no contact, no value while the SDK
    // core is not On. Recomputed like findFriendByAddress.
    Q_INVOKABLE static VariantObject *findAvatarByAddress(const QString &address);
    // The contact's overall security level, respectively its level for that address
    // (TavrelEnums::SecurityLevel); no value when there is no contact or the core is not On.
    Q_INVOKABLE static VariantObject *getFriendSecurityLevel(const QString &address);
    Q_INVOKABLE static VariantObject *getFriendAddressSecurityLevel(const QString &address);
    // Text shown as rich text: escaped HTML in a pre-wrap paragraph, each recognised link as an
    // anchor. Null until the SDK core has started; the value arrives from the SDK thread. A
    // non-empty textPartToBold is emboldened; options "noLink" makes no anchor; given a
    // conversation (a ChatGui) whose room still exists, "@name" of a participant's user name
    // becomes a mention anchor.
    Q_INVOKABLE static VariantObject *encodeTextToQmlRichFormat(const QString &text,
                                                                const QString &textPartToBold = QString(),
                                                                const QVariantMap &options = {},
                                                                QObject *chat = nullptr);
    // The formatting itself, with links drawn in linkColor; pure, any thread. Every piece of
    // the text is escaped before markup goes in; a link becomes one only when
    // isExternalLinkAllowed accepts it (never with noLink); the part to bold is found in the
    // text as written, so it never splits an entity. An "@" word outside links that equals a
    // target's user name links to "mention:" and the target's address (escaped in the
    // attribute), shown as "@" and the target's display name when it has one.
    static QString encodeTextToRichFormat(const QString &text, const QColor &linkColor, const QString &textPartToBold = QString(),
                                          bool noLink = false, const MentionTargets &mentions = {});
    // The hook names, titles, reactions and message parts pass before they are shown: the text
    // unchanged (no picture markup for emoji).
    Q_INVOKABLE static QString encodeEmojiToQmlRichFormat(const QString &body);
    // Whether the text has something and nothing but emoji code points (codepointIsEmoji) and
    // characters up to U+0020: the bubble then shows it large.
    Q_INVOKABLE static bool isOnlyEmojis(const QString &text);
    // Asks the main window for the contact of the address (displayContactPage) or, when there
    // is none, for the new-contact form with it (displayCreateContactPage).
    Q_INVOKABLE static void openContactAtAddress(const QString &address);
    // Brings the main window forward and, given a conversation handle, emits messageOpen on its
    // core and asks the main window to open it (its QML function openChat) once the
    // conversation's account is the default one: made so first when it is not.
    Q_INVOKABLE static void openChat(QObject *chat);
    // The messages the conversation does not send itself (GUI thread; the handles are a
    // ChatMessageGui, a ChatGui, a RecorderGui and ChatMessageContentGui files). A reply or an
    // edit carries the text (also when empty), then the files in order, skipping any entry that
    // is no content handle; a forward carries the message alone. A missing message, recorder or
    // conversation is an error popup and nothing is sent; so is a message the SDK refuses to
    // make. A sent reply is inserted in the conversation's history.
    Q_INVOKABLE static void sendReplyMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files);
    Q_INVOKABLE static void sendReplaceMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files);
    Q_INVOKABLE static void forwardMessageTo(QObject *message, QObject *chat);
    Q_INVOKABLE static void sendVoiceRecordingMessage(QObject *recorder, QObject *chat);
    // The recorder's recording as a new, unsent message of the conversation (a ChatMessageGui
    // value); no value when either is missing or the SDK refuses; null before the core started.
    Q_INVOKABLE static VariantObject *createVoiceRecordingMessage(QObject *recorder, QObject *chat);
    // Throws away the recording of a voice message the user cancelled (its file is removed in
    // the SDK thread when it is one of the program's own recordings; any other path is refused).
    Q_INVOKABLE static void discardVoiceRecording(const QString &path);
    // The conversation of a call-history entry (its Gui handle); never makes a room. Null before
    // the core has started or without an entry.
    Q_INVOKABLE static VariantObject *getChatForCallLog(QObject *callLog);

    // --- Files, avatars and images (caller's thread)
    // The path when nothing exists there, else "dir/base (n).suffix" for the first free n up
    // to 99; empty (and *success false) when all are taken.
    static QString getSafeFilePath(const QString &filePath, bool *success = nullptr);
    // Whether a message text is empty once white space is trimmed (nothing to send).
    Q_INVOKABLE static bool isEmptyMessage(const QString &text) { return text.trimmed().isEmpty(); }
    // The text of an ephemeral-message lifetime in seconds: a minute, an hour, a day, three
    // days and a week have their own units; any other value is told in seconds.
    Q_INVOKABLE static QString getEphemeralFormatedTime(int selectedTime);
    // "%1_%2_%3": the local date and time as "yyyy-MM-dd_hh-mm-ss", then both names, each
    // with every run of < > : " / \\ ? * + | _ - removed.
    static QString generateSavedFilename(const QString &name1, const QString &name2);
    // Takes the picture in through ImageIntake (bounded, at most 512 px, PNG under a new name);
    // "image://avatar/<name>", the "image:" path itself, or empty when refused.
    Q_INVOKABLE static QString createAvatar(const QUrl &fileUrl);
    // Lower-case hexadecimal SHA-256 of the file; empty when it cannot be read.
    Q_INVOKABLE static QString getFileChecksum(const QString &filePath);
    // Writes the card to "<vcards>/<username>.vcf" (path separators removed); the path, or
    // empty on failure.
    Q_INVOKABLE static QString createVCardFile(const QString &username, const QString &vcardAsString);
    // The image with its EXIF orientation applied; null when it cannot be decoded.
    Q_INVOKABLE static QImage getImage(const QString &pUri);
    // The SVG drawn at that size into an owner-only PNG of the user's cache; the path, or
    // empty when the icon is no SVG or the file could not be written.
    static QString getIconAsPng(const QString &imagePath, const QSize &size);

    // --- Dates, times and durations (any thread)
    Q_INVOKABLE static QString formatElapsedTime(int seconds, bool dotsSeparator = true);
    Q_INVOKABLE static QString formatDate(const QDateTime &date, bool includeTime = true, bool includeDateIfToday = true,
                                          const QString &format = QString());
    Q_INVOKABLE static QString formatDateElapsedTime(const QDateTime &date);
    Q_INVOKABLE static QString formatTime(const QDateTime &date);
    Q_INVOKABLE static QString formatDuration(int durationMs);
    // The two above against the given now (local time).
    static QString formatDateElapsedTime(const QDateTime &date, const QDateTime &now);
    static QString formatDuration(int durationMs, const QDateTime &now);
    Q_INVOKABLE static QString toDateString(const QDateTime &date, const QString &format = QString());
    Q_INVOKABLE static QString toDateString(const QDate &date, const QString &format = QString());
    Q_INVOKABLE static QString toDateDayString(const QDateTime &date);
    Q_INVOKABLE static QString toDateHourString(const QDateTime &date);
    Q_INVOKABLE static QString toDateDayNameString(const QDateTime &date);
    Q_INVOKABLE static QString toDateMonthString(const QDateTime &date);
    Q_INVOKABLE static QString toDateMonthAndYearString(const QDateTime &date);
    Q_INVOKABLE static QString toDateTimeString(const QDateTime &date, const QString &format = u"yyyy/MM/dd hh:mm:ss"_qs);
    Q_INVOKABLE static QString toTimeString(const QDateTime &date, const QString &format = u"hh:mm:ss"_qs);
    Q_INVOKABLE static bool isCurrentDay(const QDateTime &date);
    Q_INVOKABLE static bool isCurrentDay(const QDate &date);
    Q_INVOKABLE static bool isCurrentMonth(const QDate &date);
    Q_INVOKABLE static bool isCurrentYear(const QDate &date);
    Q_INVOKABLE static bool datesAreEqual(const QDate &a, const QDate &b);
    Q_INVOKABLE static bool dateIsInMonth(const QDate &a, int month, int year);
    Q_INVOKABLE static QDateTime createDateTime(const QDate &date, int hour, int min,
                                                const QTimeZone &timeZone = QTimeZone::systemTimeZone());
    Q_INVOKABLE static QDateTime getCurrentDateTimeLocal();
    Q_INVOKABLE static QDateTime getCurrentDateTimeUtc();
    Q_INVOKABLE static QDateTime addSecs(const QDateTime &date, int secs);
    Q_INVOKABLE static QDateTime addYears(const QDateTime &date, int years);
    Q_INVOKABLE static int getYear(const QDate &date);
    // Both read as "hh:mm"; 0 when either does not read.
    Q_INVOKABLE static int secsTo(const QString &start, const QString &end);
    Q_INVOKABLE static int timeOffset(const QTime &start, const QTime &end);
    Q_INVOKABLE static int timeOffset(const QDateTime &start, const QDateTime &end);
    Q_INVOKABLE static int daysOffset(const QDateTime &start, const QDateTime &end);
    // The same instant with its wall-clock fields, in a fixed-offset zone.
    static QDateTime getOffsettedUTC(const QDateTime &date);

    // --- Names, initials and small text tests (any thread)
    Q_INVOKABLE static QString getInitials(const QString &username, int letterCount = 2);
    Q_INVOKABLE static QString getGivenNameFromFullName(const QString &fullName);
    Q_INVOKABLE static QString getFamilyNameFromFullName(const QString &fullName);
    // Whether a display name can be a person's: it holds a letter. A number, however it is
    // written ("(555) 012-3001"), is never taken apart into a first and a last name.
    Q_INVOKABLE static bool isPersonName(const QString &displayName);
    // Every case-insensitive occurrence of regex (a plain text) wrapped in <b></b>.
    Q_INVOKABLE static QString boldTextPart(const QString &text, const QString &regex);
    // Contact text for a styled-text item: escaped, then part in bold (PlainHighlight).
    Q_INVOKABLE static QString boldEscapedTextPart(const QString &text, const QString &part);
    // The picture URI when it names a file of the avatars folder, else empty (AvatarSource).
    Q_INVOKABLE static QString avatarPictureSource(const QString &uri);
    Q_INVOKABLE static QString getAddressToDisplay(const QVariantList &addressList, const QString &filter,
                                                   const QString &defaultAddress);
    Q_INVOKABLE static QVariantList append(const QVariantList &a, const QVariantList &b);
    Q_INVOKABLE static QStringList generateSecurityLettersArray(int arraySize, int correctIndex,
                                                                const QString &correctCode);
    Q_INVOKABLE static bool isValidURL(const QString &url);
    Q_INVOKABLE static bool isUsername(const QString &txt);
    Q_INVOKABLE static bool isInteger(const QString &text);
    Q_INVOKABLE static bool stringMatchFormat(const QString &toMatch, const QRegularExpression &regExp);
    // The JSON object of the token's payload; no check of its signature.
    static QJsonObject decodeJwtPayload(const QString &token);
    // Emoji ranges, the zero-width joiner and the emoji presentation selector.
    static bool codepointIsEmoji(uint code);

    // --- File kinds and locations (any thread)
    Q_INVOKABLE static QString getFilename(const QUrl &url);
    Q_INVOKABLE static bool fileExists(const QString &path);
    Q_INVOKABLE static bool isVideo(const QString &path);
    Q_INVOKABLE static bool isPdf(const QString &path);
    Q_INVOKABLE static bool isText(const QString &path);
    Q_INVOKABLE static bool isImage(const QString &path);
    Q_INVOKABLE static bool isAnimatedImage(const QString &path);
    Q_INVOKABLE static bool canHaveThumbnail(const QString &path);
    // Opens a mailto link with to, subject and body, each percent-encoded.
    Q_INVOKABLE static void shareByEmail(const QString &subject, const QString &body = QString(),
                                         const QString &attachment = QString(), const QString &receiver = QString());
    // The call-recordings folder, created when missing, in native separators.
    Q_INVOKABLE static QString getCaptureDirpaths();
    // The mailto link shareByEmail opens.
    static QUrl mailtoUrl(const QString &subject, const QString &body, const QString &receiver);

    // --- Countries (any thread)
    // The catalogue's name of the country in context "country", else the platform's name.
    static QString getCountryName(const QLocale::Country &country);

private:
    static void deleteLaterDeleter(QObject *object);
};
