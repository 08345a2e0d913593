// Where a file or folder lies: a path fixed when it is named, or one asked for at each use; the
// thread that asks runs the question.
#pragma once

#include <QString>
#include <functional>

// A path that is asked for at each use follows what it depends on: a file of the profile the
// program's core opens is known only once that profile is prepared, not when the object that
// keeps the file is made (the environment may name another folder by then).
class FileLocation {
public:
    FileLocation() = default;
    // A plain path, fixed (implicit: every path is a location).
    FileLocation(const QString &path) : m_path(path) {}
    // The answer of path at each use; empty while there is none yet.
    static FileLocation askedAtUse(std::function<QString()> path) {
        FileLocation location;
        location.m_ask = std::move(path);
        return location;
    }

    // The path now; empty when there is none (yet).
    QString path() const { return m_ask ? m_ask() : m_path; }
    // Whether the path is asked for at each use rather than fixed.
    bool askedEachUse() const { return bool(m_ask); }

private:
    QString m_path;
    std::function<QString()> m_ask;
};
