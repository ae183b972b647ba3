#pragma once

#include <QByteArray>
#include <QString>

// Gives this process's environment variable `name` the value `value` while it lives, and puts
// back what was there before, unset included, when it goes. Programs the code under test
// starts inherit it.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char* name, const QByteArray& value);
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// The search path (PATH), as a folder list in the file system's encoding.
class PathGuard : public EnvironmentGuard
{
public:
    explicit PathGuard(const QString& path);
};
