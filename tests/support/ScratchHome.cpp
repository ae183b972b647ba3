#include "ScratchHome.h"

#include <QByteArray>
#include <QDir>

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace {

void setEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}

QString makeDir(const QString& path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

} // namespace

ScratchHome::ScratchHome()
{
    const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray pattern = base + "/plm-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = QFile::decodeName(pattern);
    const QString home = makeDir(m_root + QStringLiteral("/home"));
    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", makeDir(home + QStringLiteral("/.config")));
    setEnv("XDG_DATA_HOME", makeDir(home + QStringLiteral("/.local/share")));
    setEnv("XDG_CACHE_HOME", makeDir(home + QStringLiteral("/.cache")));
    setEnv("XDG_STATE_HOME", makeDir(home + QStringLiteral("/.local/state")));
    setEnv("XDG_RUNTIME_DIR", makeDir(m_root + QStringLiteral("/runtime")));
    setEnv("TMPDIR", makeDir(m_root + QStringLiteral("/tmp")));
    // The Documents folder exists, as on a desktop; tests that need it absent remove it.
    makeDir(home + QStringLiteral("/Documents"));
    setEnv("XDG_DOCUMENTS_DIR", home + QStringLiteral("/Documents"));
}

ScratchHome::~ScratchHome()
{
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
}
