// Fixed texts of the program shared by several layers; any thread.
// Minimal placeholder: only the values the file locations and the core owner need. The
// utility-facade issue owns this class and replaces it with the full set.
#pragma once

#include <QString>

class Constants {
public:
    // The text encoding the SDK expects for its strings.
    static constexpr char TavrelLocaleEncoding[] = "UTF-8";

    static constexpr char PathAvatars[] = "/avatars/";
    static constexpr char PathVCards[] = "/vcards/";
    static constexpr char PathCaptures[] = "/rururarezov/captures/";
    static constexpr char PathCodecs[] = "/codecs/";
    static constexpr char PathFiles[] = "/files/";
    static constexpr char PathLogs[] = "/logs/";
    static constexpr char PathMetrics[] = "/metrics/";
    static constexpr char PathTools[] = "/tools/";
    static constexpr char PathUserCertificates[] = "/usr-crt/";
    static constexpr char PathPlugins[] = "/plugins/";
    static constexpr char PathPluginsApp[] = "app/";
    static constexpr char PathDatabase[] = "/tavrel.db";
    static constexpr char PathVantaDatabase[] = "/x3dh.c25519.sqlite3";
    static constexpr char PathEdgeListCache[] = "/rururarezov-edges.json";
    static constexpr char PathZrtpSecrets[] = "/zidcache";
    static constexpr char PathCallHistoryList[] = "/call-history.db";
    static constexpr char PathFriendsList[] = "/friends.db";
    static constexpr char PathMessageHistoryList[] = "/message-history.db";
    static constexpr char PathConfig[] = "/tavrelrc";
    static constexpr char PathFactoryConfig[] = "/rururarezov/tavrelrc-factory";
    static constexpr char PathEdgeList[] = "/rururarezov/rururarezov-edges.json";
    static constexpr char PathEdgeCa[] = "/rururarezov/rururarezov-edges-ca.pem";
    static constexpr char PathAssistantConfig[] = "/rururarezov/assistant/";

    // The provider's own SIP service, a build value: the default of [app] default_domain and
    // the domain that marks the provider's accounts in the configuration migration.
#ifdef RURU_PROVIDER_SIP_DOMAIN
    static constexpr char DefaultSipDomain[] = RURU_PROVIDER_SIP_DOMAIN;
#else
    static constexpr char DefaultSipDomain[] = "sip.rururarezov.example";
#endif

    // [ui] key holding the layout version of the configuration file.
    static constexpr char RcVersionName[] = "rc_version";
};
