/*
 * Changes an environment variable for the length of a scope and restores it in the destructor, so
 * guards on the same variable have to end in reverse order.
 */
#include "PathGuard.h"

#include <QFile>

// Only the pointer to the name is kept, so the string must outlive the guard; a literal does.
EnvironmentGuard::EnvironmentGuard(const char* name, const QByteArray& value)
    : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

EnvironmentGuard::~EnvironmentGuard()
{
    // An unset variable and an empty one both read as empty, so the flag decides whether to
    // restore or to unset.
    if (m_wasSet)
        qputenv(m_name, m_saved);
    else
        qunsetenv(m_name);
}

PathGuard::PathGuard(const QString& path)
    : EnvironmentGuard("PATH", QFile::encodeName(path))
{
}
