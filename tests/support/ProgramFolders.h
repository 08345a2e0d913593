// A test program's own home and XDG data, configuration, cache and state folders, for the
// application object and whatever it makes; test thread, before the application object exists.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// Made before the application object: the files it places by the environment (its data
// folder, its caches, its settings) are this program's alone, never those of another program
// of the same run, which shares the run's folders. The runtime folder stays the run's: its
// sound server and session sockets live there. Removed with this object. A program that puts
// files there before the application object reads them makes its own first; the main of
// AppOnPrivateBus.h then keeps them.
class ProgramFolders {
public:
    ~ProgramFolders() {
        if (s_made == this)
            s_made = nullptr;
    }
    // Whether the program's folders are made (and this program's environment names them).
    static bool made() { return s_made != nullptr; }

    // False, with a warning, when the folders could not be made.
    bool make() {
        if (!m_root.isValid()) {
            qWarning("no temporary folder for the program's own folders: %s", qPrintable(m_root.errorString()));
            return false;
        }
        const struct {
            const char *variable;
            const char *folder;
        } places[] = {{"HOME", "home"},
                      {"XDG_DATA_HOME", "data"},
                      {"XDG_CONFIG_HOME", "config"},
                      {"XDG_CACHE_HOME", "cache"},
                      {"XDG_STATE_HOME", "state"}};
        for (const auto &place : places) {
            const QString path = m_root.filePath(QString::fromLatin1(place.folder));
            if (!QDir().mkpath(path)) {
                qWarning("cannot make the program's folder %s", qPrintable(path));
                return false;
            }
            qputenv(place.variable, QFile::encodeName(path));
        }
        s_made = this;
        return true;
    }

private:
    QTemporaryDir m_root;
    static inline const ProgramFolders *s_made = nullptr;
};
