/*
 * Joins the platform's standard folders, or the folder of the executable, with fixed names from
 * Constants to give the program's file locations. Per-user directories pass through
 * ensureDirectory and makePrivateDirectory, so a returned directory exists or the program has
 * ended; some file getters create nothing. Package locations start from findPackageDir and
 * findPackageDataDir and are mostly given relative to the executable's directory, not to the
 * working directory. The only state kept is the CA file set for tests, which a mutex guards.
 */
#include "Paths.h"

#include "tool/constants/Constants.h"
#include "tool/demo/DemoSimulator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The test hook's CA file (setEdgeCaFileForTests); guarded, since Paths answers on any thread.
QMutex gEdgeCaForTestsMutex;
QString gEdgeCaForTests;

QString appLocalBase() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString documentsBase() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString configBase() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

// Creates the directory when missing; a failure ends the program.
void ensureDirectory(const QString &path) {
    // An existing directory is accepted as it is, with its mode unchanged; makePrivateDirectory
    // runs only for a missing one.
    if (!QDir().exists(path) && !Paths::makePrivateDirectory(path))
        qFatal("Unable to access at directory: `%s`", path.toUtf8().constData());
}

// Kind 1: the whole directory named is created.
QString userDirectory(const QString &text) {
    ensureDirectory(text);
    return QDir::toNativeSeparators(text);
}

// Kind 2: only the application data directory is created.
QString userFileInAppLocal(const char *fileName) {
    // Base and file name are joined with nothing between them, so the name must bring its own
    // leading slash.
    const QString base = appLocalBase();
    ensureDirectory(base);
    return QDir::toNativeSeparators(base) + QString::fromUtf8(fileName);
}

bool hasSubdirectory(const QDir &dir, const QString &name) {
    return QFileInfo(dir.filePath(name)).isDir();
}

QString appDirPath() {
    return QCoreApplication::applicationDirPath();
}

} // namespace

bool Paths::makePrivateDirectory(const QString &path) {
    if (path.isEmpty())
        return false;
    // cleanPath drops a closing slash such as the one getAppLocalDirPath passes. With it kept,
    // "/a/b/" would have "/a/b" as its parent and the same directory would be listed twice.
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Climbs from the target to the nearest existing ancestor, putting each missing level in front
    // so that parents are created before children. With only /a present, /a/b/c gives the list
    // /a/b, /a/b/c. The root is its own parent, which ends the climb.
    for (QString current = target; !QFileInfo::exists(current);) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString &directory : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(directory);
        // The mode is given to mkdir itself, so a new directory is never open to others, not even
        // for a moment. EEXIST is no failure: another thread or process may have created this
        // level since the check above.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // Decides the result even when nothing had to be created: a regular file at the target, or one
    // met through EEXIST, gives false.
    return QFileInfo(target).isDir();
}

QString Paths::getAppLocalDirPath() {
    // The added slash stays in the returned text, so a caller can append a file name directly.
    return userDirectory(appLocalBase() + u"/"_s);
}

QString Paths::getAvatarsDirPath() {
    return userDirectory(appLocalBase() + QString::fromUtf8(Constants::PathAvatars));
}

QString Paths::getVCardsPath() {
    return userDirectory(appLocalBase() + QString::fromUtf8(Constants::PathVCards));
}

QString Paths::getCapturesDirPath() {
    return userDirectory(documentsBase() + QString::fromUtf8(Constants::PathCaptures));
}

QString Paths::getCodecsDirPath() {
    return userDirectory(appLocalBase() + QString::fromUtf8(Constants::PathCodecs));
}

QString Paths::getDownloadDirPath() {
    return userDirectory(appLocalBase() + QString::fromUtf8(Constants::PathFiles));
}

QString Paths::getLogsDirPath() {
    return userDirectory(appLocalBase() + QString::fromUtf8(Constants::PathLogs));
}

QString Paths::getUserCertificatesDirPath() {
    return userDirectory(appLocalBase() + QString::fromUtf8(Constants::PathUserCertificates));
}

QString Paths::getMetricsDirPath() {
    return userDirectory(appLocalBase() + QString::fromUtf8(Constants::PathMetrics));
}

QString Paths::getToolsDirPath() {
    return userDirectory(appLocalBase() + QString::fromUtf8(Constants::PathTools));
}

QString Paths::getPluginsAppDirPath() {
    return userDirectory(appLocalBase() + QString::fromUtf8(Constants::PathPlugins) +
                         QString::fromUtf8(Constants::PathPluginsApp));
}

QString Paths::getDatabaseFilePath() {
    return userFileInAppLocal(Constants::PathDatabase);
}

QString Paths::getVantaDatabasePath() {
    return userFileInAppLocal(Constants::PathVantaDatabase);
}

QString Paths::getEdgeListCacheFilePath() {
    return userFileInAppLocal(Constants::PathEdgeListCache);
}

QString Paths::getZrtpSecretsFilePath() {
    return userFileInAppLocal(Constants::PathZrtpSecrets);
}

QString Paths::getFriendsListFilePath() {
    return QDir::toNativeSeparators(appLocalBase() + QString::fromUtf8(Constants::PathFriendsList));
}

QString Paths::getMessageHistoryFilePath() {
    return QDir::toNativeSeparators(appLocalBase() +
                                    QString::fromUtf8(Constants::PathMessageHistoryList));
}

QString Paths::getCallHistoryFilePath() {
    return QDir::toNativeSeparators(appLocalBase() +
                                    QString::fromUtf8(Constants::PathCallHistoryList));
}

QString Paths::getMeetingsFilePath() {
    return QDir::toNativeSeparators(appLocalBase() + QString::fromUtf8(Constants::PathMeetings));
}

QString Paths::getConfigDirPath(bool writable) {
    const QString text = configBase() + u"/"_s;
    if (writable) {
        // The text ends in a slash, so path() yields the configuration directory itself and not
        // its parent.
        ensureDirectory(QFileInfo(text).path());
        if (!QFile::exists(text)) {
            QFile probe(text);
            if (!probe.open(QIODevice::ReadWrite))
                qFatal("Unable to access at path: `%s`", text.toUtf8().constData());
        }
    }
    return QDir::toNativeSeparators(text);
}

QString Paths::getConfigFilePath(const QString &configPath, bool writable) {
    QString file;
    if (configPath.isEmpty()) {
        file = configBase() + QString::fromUtf8(Constants::PathConfig);
    } else {
        const QFileInfo given(configPath);
        // A writable file need not exist yet: its path is made absolute from the working directory
        // and its folder is created below. For reading, the file must exist there; otherwise the
        // same name is looked up in the configuration directory, and a second miss gives the empty
        // text.
        if (writable || (given.exists() && given.isFile())) {
            file = given.absoluteFilePath();
        } else {
            const QFileInfo inConfig(getConfigDirPath(false) + u"/"_s + configPath);
            if (inConfig.exists() && inConfig.isFile())
                return QDir::toNativeSeparators(inConfig.absoluteFilePath());
            return QString();
        }
    }
    if (writable)
        ensureDirectory(QFileInfo(file).path());
    return QDir::toNativeSeparators(file);
}

// Tries the layouts in turn: from Contents/MacOS the answer is Contents; a directory that itself
// holds lib or lib64 is the answer; otherwise it is the parent, so /opt/app/bin gives /opt/app. A
// parent with none of the expected folders only logs a warning and is still returned.
QString Paths::findPackageDir(const QString &appDirPath) {
    QDir dir(appDirPath);
    if (dir.dirName() == u"MacOS"_s) {
        dir.cdUp();
        return dir.path();
    }
    if (hasSubdirectory(dir, u"lib"_s) || hasSubdirectory(dir, u"lib64"_s))
        return dir.path();
    dir.cdUp();
    if (!hasSubdirectory(dir, u"lib"_s) && !hasSubdirectory(dir, u"lib64"_s) &&
        !hasSubdirectory(dir, u"plugins"_s)) {
        qWarning() << "The application's location is not correct: You have to put your 'bin/' "
                      "folder next to 'lib/' or 'plugins/' folder.";
    }
    return dir.path();
}

QString Paths::findPackageDataDir(const QString &appDirPath) {
    QDir share(findPackageDir(appDirPath));
    // A failed cd leaves the QDir where it was. A missing share is therefore created and entered
    // again; if that fails too, the result names the package directory itself.
    if (!share.cd(u"share"_s)) {
        share.mkdir(u"share"_s);
        share.cd(u"share"_s);
    }
    const QDir app(appDirPath);
    // For an executable in /opt/app/bin and data in /opt/app/share this is "../share".
    const QString result = app.relativeFilePath(share.absolutePath());
    qInfo().noquote() << app.absolutePath() << " VS " << share.absolutePath() << " == " << result;
    return result;
}

QString Paths::getPackageTopDirPath() {
    return QDir::toNativeSeparators(findPackageDataDir(appDirPath()));
}

QString Paths::getFactoryConfigFilePath() {
    return QDir::toNativeSeparators(findPackageDataDir(appDirPath()) +
                                    QString::fromUtf8(Constants::PathFactoryConfig));
}

QString Paths::getEdgeListFilePath() {
    // The relative path is resolved against the executable's directory, and cleanPath folds the
    // ".." away. Opened as it stands, it would depend on the working directory.
    const QString relative = findPackageDataDir(appDirPath()) + QString::fromUtf8(Constants::PathEdgeList);
    return QDir::cleanPath(QDir(appDirPath()).absoluteFilePath(relative));
}

void Paths::setEdgeCaFileForTests(const QString &path) {
    QMutexLocker lock(&gEdgeCaForTestsMutex);
    gEdgeCaForTests = path;
}

// Three sources in order of precedence: the file set for tests, the demo simulator's file while it
// has servers, then the packaged file.
QString Paths::getEdgeCaFilePath() {
    {
        // The inner block releases the lock before the simulator and the file system are asked.
        // The returned text is copied while the lock is still held.
        QMutexLocker lock(&gEdgeCaForTestsMutex);
        if (!gEdgeCaForTests.isEmpty())
            return gEdgeCaForTests;
    }
    if (const auto &simulator = DemoSimulator::servers())
        return simulator->caFile;
    const QString relative = findPackageDataDir(appDirPath()) + QString::fromUtf8(Constants::PathEdgeCa);
    return QDir::cleanPath(QDir(appDirPath()).absoluteFilePath(relative));
}

QString Paths::getPackageKvdPluginsDirPath() {
    const QString appDir = appDirPath();
    QDir dir(findPackageDir(appDir));
    // Without this folder dir stays at the package directory, and that relative path is returned:
    // ".." instead of "../lib/kavodel/plugins" for an executable in bin.
    if (dir.exists(u"lib/kavodel/plugins"_s))
        dir.cd(u"lib/kavodel/plugins"_s);
    return QDir::toNativeSeparators(QDir(appDir).relativeFilePath(dir.absolutePath()));
}

QString Paths::getPackagePluginsAppDirPath() {
    const QString appDir = appDirPath();
    const QString plugins = findPackageDir(appDir) + QString::fromUtf8(Constants::PathPlugins) +
                            QString::fromUtf8(Constants::PathPluginsApp);
    // relativeFilePath returns a cleaned path without a closing slash, so one is added for callers
    // that append a file name.
    return QDir::toNativeSeparators(QDir(appDir).relativeFilePath(plugins)) + u"/"_s;
}

QStringList Paths::getPluginsAppFolders() {
    // The user's folder comes first and is created by this call; the package's folder is only
    // named, relative to the executable's directory.
    return {getPluginsAppDirPath(), getPackagePluginsAppDirPath()};
}

QString Paths::getAssistantConfigDirPath() {
    // The leading colon marks a path in Qt's resource system, compiled into the program and
    // read-only.
    return u"://data/assistant/"_s;
}

QString Paths::getCrashpadDirPath() {
    return QString();
}

QString Paths::getCrashpadAttachmentsPath() {
    return QString();
}

QString Paths::getCrashpadHandlerFilePath() {
    return QString();
}

void Paths::migrate() {
}

bool Paths::filePathExists(const QString &path, bool isWritable) {
    const QFileInfo info(path);
    if (!QDir(info.path()).exists())
        return false;
    if (isWritable && !info.isWritable())
        return false;
    // True for a directory as well as for a file.
    return QFile::exists(path);
}

bool Paths::isSameRelativeFile(const QString &a, const QString &b) {
    // With an existing file x, "x" and "./x" give true, while "x" and "x" give false.
    if (a == b)
        return false;
    return QFileInfo(a) == QFileInfo(b);
}
