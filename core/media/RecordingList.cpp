#include "RecordingList.h"

#include "core/media/RecordingGui.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/paths/Paths.h"
#include "tool/thread/Thread.h"

#include "sdk/c/kvd_c.h"

#include <QDir>
#include <QJSEngine>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(RecordingList)

namespace {

// The file layer stages a write as "name.tmp.suffix" before renaming it into place.
bool isStagingFile(const QString &fileName) {
    static const QRegularExpression staging(uR"(\.tmp\.[^.]+$)"_s);
    return staging.match(fileName).hasMatch();
}

} // namespace

const QStringList &RecordingList::playableSuffixes() {
    static const QStringList suffixes = {u"mkv"_s, u"mka"_s, u"wav"_s};
    return suffixes;
}

QSharedPointer<RecordingList> RecordingList::create() {
    QSharedPointer<RecordingList> list(new RecordingList(), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread(); gui && list->thread() != gui)
        list->moveToThread(gui);
    list->setSelf(list);
    return list;
}

RecordingList::RecordingList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    m_rescanTimer.setSingleShot(true);
    m_rescanTimer.setInterval(700);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(3000);
}

RecordingList::~RecordingList() {
    Thread::mustBeInMainThread(u"~RecordingList"_s);
    m_connection.reset();
}

void RecordingList::setSelf(const QSharedPointer<RecordingList> &me) {
    const auto coreModel = CoreModel::getInstance();
    if (coreModel)
        m_connection = SafeConnection<RecordingList, CoreModel>::create(me, coreModel);
    connect(&m_rescanTimer, &QTimer::timeout, this, &RecordingList::lUpdate);
    connect(&m_retryTimer, &QTimer::timeout, this, &RecordingList::lUpdate);
    // A burst of changes restarts the timer: one scan after the last change.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this]() { m_rescanTimer.start(); });
    connect(this, &RecordingList::lUpdate, this, &RecordingList::requestScan, Qt::DirectConnection);
    if (m_connection) {
        const QWeakPointer<SafeConnection<RecordingList, CoreModel>> link = m_connection;
        m_connection->connectFromModel(&CoreModel::callStateChanged,
                                       [this, link](const std::shared_ptr<tavrel::Core> &,
                                                    const std::shared_ptr<tavrel::Call> &, tavrel::Call::State state,
                                                    const std::string &) {
                                           if (state != tavrel::Call::State::Released)
                                               return;
                                           // The finished recording of the call is read again.
                                           if (const auto strong = link.toStrongRef())
                                               strong->invokeToCore([this]() { m_rescanTimer.start(); });
                                       });
    }
    emit lUpdate();
}

void RecordingList::requestScan() {
    Thread::mustBeInMainThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    emit listAboutToBeReset();
    emit loadingChanged(true);
    if (!m_connection)
        return;
    const QWeakPointer<SafeConnection<RecordingList, CoreModel>> link = m_connection;
    m_connection->invokeToModel([this, link]() {
        Thread::mustBeInTavrelThread(log().arg(u"folder scan"_s));
        const auto settings = SettingsModel::getInstance();
        QString folder = settings ? settings->getSavedCallsFolder() : Paths::getCapturesDirPath();
        if (folder.isEmpty())
            folder = Paths::getCapturesDirPath();
        bool unreadable = false;
        const auto result = scanFolder(folder, &unreadable);
        if (const auto strong = link.toStrongRef())
            strong->invokeToCore([this, result, folder, unreadable]() { applyResult(result, folder, unreadable); });
    });
}

QList<QSharedPointer<RecordingCore>> RecordingList::scanFolder(const QString &folder, bool *unreadable) {
    QList<QSharedPointer<RecordingCore>> result;
    *unreadable = false;
    // Regular files only: no folders, no links (which could lead anywhere), no hidden files.
    QFileInfoList entries;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time))
        if (info.isFile() && !info.isSymLink() && !isStagingFile(info.fileName()))
            entries << info;
    if (entries.isEmpty())
        return result;
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    KvdFactory *factory = core ? tavrel_core_get_kvd_factory(tavrel::toC(core.get())) : nullptr;
    KvdMediaPlayer *player = factory ? kvd_media_player_new(factory, nullptr, nullptr, nullptr) : nullptr;
    if (!player)
        qWarning().noquote() << u"[RecordingList]: No prober available, media info will not be read"_s;
    for (const QFileInfo &info : entries) {
        if (!playableSuffixes().contains(info.suffix().toLower()))
            continue;
        int duration = 0;
        bool video = false;
        bool valid = true;
        if (player) {
            if (kvd_media_player_open(player, info.absoluteFilePath().toUtf8().constData())) {
                duration = std::max(0, kvd_media_player_get_duration(player));
                video = kvd_media_player_has_video_track(player);
                kvd_media_player_close(player);
            } else {
                qWarning().noquote() << u"[RecordingList]: Media %1 is not readable yet, keeping it without media info"_s.arg(
                    info.absoluteFilePath());
                valid = false;
                *unreadable = true;
            }
        }
        auto recording = RecordingCore::create(info, duration, video, valid, QString());
        if (!recording->getPartyName().isEmpty())
            recording->setDisplayNameQuietly(ToolModel::getDisplayName(recording->getPartyName()));
        result << recording;
    }
    if (player)
        kvd_media_player_free(player);
    return result;
}

void RecordingList::applyResult(const QList<QSharedPointer<RecordingCore>> &result, const QString &folder,
                                bool unreadable) {
    Thread::mustBeInMainThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    // Announced again right before the rows go: a selection made while the scan ran (the
    // request's announcement came before it) is dropped with them, never left on a recording
    // the list no longer holds.
    emit listAboutToBeReset();
    resetData(result);
    for (const auto &recording : result)
        toConnect(recording.data());
    watchFolder(folder);
    emit loadingChanged(false);
    if (!unreadable) {
        m_retryCount = 0;
    } else if (m_retryCount <= 2) {
        ++m_retryCount;
        m_retryTimer.start();
    }
}

void RecordingList::watchFolder(const QString &folder) {
    if (folder == m_watchedFolder && !m_watcher.directories().isEmpty())
        return;
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_watchedFolder = folder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
}

void RecordingList::removeAll() {
    for (const auto &recording : getSharedList<RecordingCore>())
        if (recording)
            recording->removeFile();
}

void RecordingList::toConnect(RecordingCore *core) {
    connect(core, &RecordingCore::removed, this, [this, core]() { remove(core); });
}

QVariant RecordingList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const auto recording = const_cast<RecordingList *>(this)->getAt(index.row()).objectCast<RecordingCore>();
    if (!recording)
        return QVariant();
    if (role == ModelDataRole)
        return QVariant::fromValue(new RecordingGui(recording));
    if (role == SectionMonthRole)
        return recording->getDateTime().date().year() == QDate::currentDate().year()
                   ? Utils::toDateMonthString(recording->getDateTime())
                   : Utils::toDateMonthAndYearString(recording->getDateTime());
    return QVariant();
}

QHash<int, QByteArray> RecordingList::roleNames() const {
    return {{ModelDataRole, "$modelData"}, {SectionMonthRole, "$sectionMonth"}};
}
