#pragma once

#include <QByteArray>
#include <QString>

// Gives this process the search path `path` (PATH) while it lives, and puts back what was
// there before, unset included, when it goes. Programs the code under test starts inherit it.
class PathGuard
{
public:
    explicit PathGuard(const QString& path);
    ~PathGuard();
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

private:
    QByteArray m_saved;
    bool m_wasSet;
};
