/*
 * Composes a meeting's iCalendar text, saves it through a temporary file and opens the result with
 * the desktop's handler. Each step runs only if the one before succeeded, and the Result tells
 * where it stopped.
 */
#include "ConferenceCalendarExport.h"

#include "tool/paths/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

using namespace Qt::StringLiterals;

ConferenceCalendarExport::Result ConferenceCalendarExport::write(const Snapshot &meeting, const QString &path) {
    const QByteArray text = tavrel::IcalendarWriter::compose(meeting, QDateTime::currentDateTimeUtc());
    if (text.isEmpty())
        return Result::NoValidTimes;
    // The result is not tested here: a folder that could not be made shows as a failed open below.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::WriteFailed;
    // The meeting's subject and participants are the user's own: nobody else on the machine reads them.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Until commit() succeeds an earlier export at path stays as it was; returning before it
    // discards the temporary file.
    if (file.write(text) != text.size() || !file.commit())
        return Result::WriteFailed;
    return Result::Written;
}

QString ConferenceCalendarExport::defaultPath() {
    return Paths::getAppLocalDirPath() + u"conference.ics"_s;
}

ConferenceCalendarExport::Result ConferenceCalendarExport::exportAndOpen(const Snapshot &meeting) {
    const QString path = defaultPath();
    const Result result = write(meeting, path);
    if (result == Result::Written)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return result;
}
