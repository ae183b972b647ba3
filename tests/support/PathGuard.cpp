#include "PathGuard.h"

#include <QFile>

PathGuard::PathGuard(const QString& path)
    : m_saved(qgetenv("PATH")), m_wasSet(qEnvironmentVariableIsSet("PATH"))
{
    qputenv("PATH", QFile::encodeName(path));
}

PathGuard::~PathGuard()
{
    if (m_wasSet)
        qputenv("PATH", m_saved);
    else
        qunsetenv("PATH");
}
