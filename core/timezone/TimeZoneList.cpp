#include "TimeZoneList.h"

#include "tool/thread/Thread.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(TimeZoneList)

namespace {
constexpr int kTimeZoneModelRole = 1;
} // namespace

// The list's address, cleared by its destructor: the task posts its rows only while it is set,
// under the same lock, so a list that goes first neither is touched nor receives them.
struct TimeZoneList::Handoff {
    std::mutex mutex;
    TimeZoneList *list = nullptr;
};

QSharedPointer<TimeZoneList> TimeZoneList::create() {
    QSharedPointer<TimeZoneList> list(new TimeZoneList(), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread(); gui && list->thread() != gui)
        list->moveToThread(gui);
    return list;
}

TimeZoneList::TimeZoneList(QObject *parent) : ListProxy(parent), m_handoff(std::make_shared<Handoff>()) {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    m_handoff->list = this;
    QThreadPool::globalInstance()->start([handoff = m_handoff] { initTimeZones(handoff); });
}

TimeZoneList::~TimeZoneList() {
    Thread::mustBeInMainThread(u"~TimeZoneList"_s);
    std::lock_guard lock(m_handoff->mutex);
    m_handoff->list = nullptr;
}

// Pool thread: touches the list only through the handoff.
void TimeZoneList::initTimeZones(const std::shared_ptr<Handoff> &handoff) {
    QElapsedTimer timer;
    timer.start();
    QList<QSharedPointer<TimeZoneModel>> models;
    for (const QByteArray &id : QTimeZone::availableTimeZoneIds()) {
        auto model = QSharedPointer<TimeZoneModel>::create(QTimeZone(id));
        if (model->getCountryName().toUpper() != u"DEFAULT"_s)
            models << model;
    }
    std::sort(models.begin(), models.end(),
              [](const auto &left, const auto &right) { return lessThan(*left, *right); });
    qDebug().noquote() << u"[%1]: Sorting %2 TZ : %3ms"_s.arg(QString::fromUtf8(gClassName)).arg(models.size()).arg(timer.elapsed());
    std::lock_guard lock(handoff->mutex);
    if (TimeZoneList *list = handoff->list)
        QMetaObject::invokeMethod(list, [list, models] { list->resetData(models); }, Qt::QueuedConnection);
}

bool TimeZoneList::lessThan(const TimeZoneModel &left, const TimeZoneModel &right) {
    const int leftOffset = left.getStandardTimeOffset();
    const int rightOffset = right.getStandardTimeOffset();
    if (leftOffset != rightOffset)
        return leftOffset < rightOffset;
    return left.getCountryName() < right.getCountryName();
}

QString TimeZoneList::rowText(const TimeZoneModel &model) {
    const int seconds = model.getStandardTimeOffset();
    const int minutes = std::abs(seconds) / 60;
    const QString comment = model.getTimeZone().comment();
    // U+2212 MINUS SIGN, as the offsets are written for reading.
    const QString sign = seconds < 0 ? u"\u2212"_s : u"+"_s;
    const QString hours = u"%1"_s.arg(minutes / 60, 2, 10, QLatin1Char('0'));
    const QString rest = u"%1"_s.arg(minutes % 60, 2, 10, QLatin1Char('0'));
    const QString tail = comment.isEmpty() ? QString() : u" - "_s + comment;
    return u"(GMT"_s + sign + hours + u":"_s + rest + u") "_s + model.getCountryName() + u" "_s + tail;
}

QVariant TimeZoneList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    auto *model = qobject_cast<TimeZoneModel *>(m_list.at(index.row()).data());
    if (!model)
        return {};
    if (role == kTimeZoneModelRole)
        return QVariant::fromValue(model);
    return rowText(*model);
}

QHash<int, QByteArray> TimeZoneList::roleNames() const {
    return {{0, "$modelData"}, {kTimeZoneModelRole, "$timeZoneModel"}};
}

int TimeZoneList::get(const QTimeZone &zone) const {
    const auto models = m_list;
    auto modelAt = [&models](qsizetype row) { return qobject_cast<TimeZoneModel *>(models.at(row).data()); };
    for (qsizetype row = 0; row < models.size(); ++row)
        if (auto *model = modelAt(row); model && model->getTimeZone() == zone)
            return int(row);
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = zone.standardTimeOffset(now);
    const bool hasTerritory = zone.territory() != QLocale::AnyTerritory;
    for (qsizetype row = 0; row < models.size(); ++row) {
        auto *model = modelAt(row);
        if (model && model->getTimeZone().standardTimeOffset(now) == offset
            && (!hasTerritory || model->getTimeZone().territory() == zone.territory()))
            return int(row);
    }
    return 0;
}
