// The program's fixed values: static constants for the native code and ten read-only properties for QML (ConstantsCpp); any thread.
#pragma once

#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The instance is only the QML face; every value is also a static of the class, and the
// properties never change (CONSTANT).
class Constants : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString PasswordRecoveryUrl READ getPasswordRecoveryUrl CONSTANT)
    Q_PROPERTY(QString CguUrl READ getCguUrl CONSTANT)
    Q_PROPERTY(QString PrivatePolicyUrl READ getPrivatePolicyUrl CONSTANT)
    Q_PROPERTY(QString ContactUrl READ getContactUrl CONSTANT)
    Q_PROPERTY(QString DefaultSipDomain READ getDefaultSipDomain CONSTANT)
    Q_PROPERTY(QString TranslationUrl READ getTranslationUrl CONSTANT)
    Q_PROPERTY(QString DefaultFont READ getDefaultFont CONSTANT)
    Q_PROPERTY(QString DefaultLocale READ getDefaultLocale CONSTANT)
    Q_PROPERTY(int maxMosaicParticipants READ getMaxMosaicParticipants CONSTANT)
    Q_PROPERTY(QStringList reactionsList READ getReactionsList CONSTANT)
    Q_PROPERTY(QRegularExpression uriRegExp READ getUriRegExp CONSTANT)

public:
    explicit Constants(QObject *parent = nullptr);

    // The six reaction emoji offered by the chat message menu, in their fixed order; a new
    // list at every call.
    static QStringList getReactionsList();
    QRegularExpression getUriRegExp() const { return m_uriRegExp; }
    QString getPasswordRecoveryUrl() const { return QString::fromUtf8(PasswordRecoveryUrl); }
    QString getCguUrl() const { return QString::fromUtf8(CguUrl); }
    QString getPrivatePolicyUrl() const { return QString::fromUtf8(PrivatePolicyUrl); }
    QString getContactUrl() const { return QString::fromUtf8(ContactUrl); }
    QString getDefaultSipDomain() const { return QString::fromUtf8(DefaultSipDomain); }
    QString getTranslationUrl() const { return QString::fromUtf8(TranslationUrl); }
    QString getDefaultFont() const { return QString::fromUtf8(DefaultFont); }
    QString getDefaultLocale() const { return QString::fromUtf8(DefaultLocale); }
    int getMaxMosaicParticipants() const { return MaxMosaicParticipants; }

    // --- Web pages (build values)
    static constexpr char PasswordRecoveryUrl[] = "https://rururarezov.example/password-recovery";
    static constexpr char CguUrl[] = "https://rururarezov.example/terms";
    static constexpr char PrivatePolicyUrl[] = "https://rururarezov.example/legal/privacy";
    static constexpr char ContactUrl[] = "https://rururarezov.example/contact";
    static constexpr char TranslationUrl[] = "https://rururarezov.example/translate";

    static constexpr char DefaultFont[] = "Noto Sans";
    // The calendar control builds its locale from it.
    static constexpr char DefaultLocale[] = "en_EN";
    static constexpr char DefaultEmojiFont[] = "Noto Color Emoji";
    static constexpr int MaxMosaicParticipants = 6;

    // The text encoding the SDK expects for its strings.
    static constexpr char TavrelLocaleEncoding[] = "UTF-8";
    static constexpr char LibraryExtension[] = "so";
    // The file name of a download whose URL names none.
    static constexpr char DownloadDefaultFileName[] = "download";
    // The QML module of the program's documents and registered types.
    static constexpr char MainQmlUri[] = "Tavrel";
    static constexpr char LanguagePath[] = ":/data/languages/";
    static constexpr char WindowIconPath[] = ":/data/image/logo.svg";

    // [ui] key holding the layout version of the configuration file, and the current version.
    static constexpr char RcVersionName[] = "rc_version";
    static constexpr int RcVersionCurrent = 10;

    // Written by the configuration migration. Expiries in seconds.
    static constexpr int DefaultExpires = 600;
    static constexpr int DefaultPublishExpires = 120;
    static constexpr char DefaultContactMessageExpireValue[] = "2419200";

    // The provider's own SIP service, a build value: the default of [app] default_domain and
    // the domain that marks the provider's accounts in the configuration migration.
#ifdef RURU_PROVIDER_SIP_DOMAIN
    static constexpr char DefaultSipDomain[] = RURU_PROVIDER_SIP_DOMAIN;
#else
    static constexpr char DefaultSipDomain[] = "sip.rururarezov.example";
#endif
    // Deployment values of the provider's SIP service.
    static constexpr char DefaultConferenceURI[] = "sip:conference-factory@sip.rururarezov.example";
    static constexpr char DefaultVideoConferenceURI[] = "sip:videoconference-factory@sip.rururarezov.example";
    static constexpr char DefaultRouteAddress[] = "sip:sip.rururarezov.example;transport=tls";

    // Pixels.
    static constexpr int ThumbnailImageFileWidth = 285;
    static constexpr int ThumbnailImageFileHeight = 345;
    // Bytes: the largest file a message may carry (500 MiB).
    static constexpr qint64 FileSizeLimit = 524288000;

    static constexpr int LogRotationFileCount = 10;
    static constexpr qint64 LogRotationFileSize = 5242880;
    static constexpr qint64 MaxLogsCollectionSize = 52428800;

    // Appended to the configuration, package-data or application-data directory.
    static constexpr char PathConfig[] = "/tavrelrc";
    static constexpr char PathFactoryConfig[] = "/rururarezov/tavrelrc-factory";
    static constexpr char PathDatabase[] = "/tavrel.db";
    static constexpr char PathCallHistoryList[] = "/call-history.db";
    static constexpr char PathMeetings[] = "/meetings.db";
    static constexpr char PathFriendsList[] = "/friends.db";
    static constexpr char PathMessageHistoryList[] = "/message-history.db";
    static constexpr char PathVantaDatabase[] = "/x3dh.c25519.sqlite3";
    static constexpr char PathZrtpSecrets[] = "/zidcache";
    static constexpr char PathEdgeList[] = "/rururarezov/rururarezov-edges.json";
    static constexpr char PathEdgeListCache[] = "/rururarezov-edges.json";
    static constexpr char PathEdgeCa[] = "/rururarezov/rururarezov-edges-ca.pem";
    static constexpr char PathAssistantConfig[] = "/rururarezov/assistant/";

    static constexpr char PathLogs[] = "/logs/";
    static constexpr char PathAvatars[] = "/avatars/";
    static constexpr char PathVCards[] = "/vcards/";
    static constexpr char PathFiles[] = "/files/";
    static constexpr char PathCodecs[] = "/codecs/";
    static constexpr char PathUserCertificates[] = "/usr-crt/";
    static constexpr char PathMetrics[] = "/metrics/";
    static constexpr char PathTools[] = "/tools/";
    static constexpr char PathPlugins[] = "/plugins/";
    static constexpr char PathPluginsApp[] = "app/";
    // Under the user's documents: call recordings and voice messages.
    static constexpr char PathCaptures[] = "/rururarezov/captures/";

private:
    QRegularExpression m_uriRegExp;
};
