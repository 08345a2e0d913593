// Builds every file and directory location of the program; stateless, any thread.
#pragma once

#include <QString>
#include <QStringList>

// Per-user directories are created on first use, owner-only; a directory that cannot be created
// ends the program with a fatal log line (there is no fallback location).
class Paths {
public:
    // Per-user directories, created when missing.
    static QString getAppLocalDirPath();
    static QString getAvatarsDirPath();
    static QString getVCardsPath();
    static QString getCapturesDirPath();
    static QString getCodecsDirPath();
    static QString getDownloadDirPath();
    static QString getLogsDirPath();
    static QString getUserCertificatesDirPath();
    static QString getMetricsDirPath();
    static QString getToolsDirPath();
    static QString getPluginsAppDirPath();

    // Per-user files whose directory (the application data directory) is created when missing.
    static QString getDatabaseFilePath();
    static QString getVantaDatabasePath();
    static QString getEdgeListCacheFilePath();
    static QString getZrtpSecretsFilePath();

    // Per-user files; nothing is created.
    static QString getFriendsListFilePath();
    static QString getMessageHistoryFilePath();
    static QString getCallHistoryFilePath();
    static QString getMeetingsFilePath();

    static QString getConfigDirPath(bool writable = true);
    // Empty path: the default SDK configuration file. A name found nowhere (and not writable)
    // gives the empty text.
    static QString getConfigFilePath(const QString &configPath = QString(), bool writable = true);

    // Package locations next to the executable; read-only.
    static QString getPackageTopDirPath();
    static QString getFactoryConfigFilePath();
    static QString getEdgeListFilePath();
    static QString getEdgeCaFilePath();
    // Test hook, for the interop tests only (the program never calls it): the edges' CA file is
    // this one instead of the packaged one, so that a test's own SIP server can be trusted
    // without writing into the build tree. Empty restores the packaged file. Set it before the
    // core owner starts.
    static void setEdgeCaFileForTests(const QString &path);
    static QString getPackageKvdPluginsDirPath();
    static QString getPackagePluginsAppDirPath();
    static QStringList getPluginsAppFolders();

    static QString getAssistantConfigDirPath();
    // The crash-report locations are set by the crash-report setup; these stay empty.
    static QString getCrashpadDirPath();
    static QString getCrashpadAttachmentsPath();
    static QString getCrashpadHandlerFilePath();
    static void migrate();

    // Creates the directory and every missing parent, each readable by its owner only (0700);
    // directories that exist already keep their mode. True when the directory exists at the end.
    static bool makePrivateDirectory(const QString &path);

    static bool filePathExists(const QString &path, bool isWritable = false);
    // False for two identical texts; otherwise whether both name the same file.
    static bool isSameRelativeFile(const QString &a, const QString &b);

    // The package directory found from an executable directory (see getPackageTopDirPath).
    // Takes the executable directory so that the layouts can be checked without moving the
    // executable.
    static QString findPackageDir(const QString &appDirPath);
    // The package data directory ("share" in the package directory) relative to appDirPath.
    static QString findPackageDataDir(const QString &appDirPath);
};
