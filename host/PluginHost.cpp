#include "PluginHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QLibrary>

#include <cstdio>

PluginHost::PluginHost(QString pluginDir)
    : m_pluginDir(std::move(pluginDir))
{
}

QString PluginHost::bundlePluginDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../PlugIns"));
}

std::vector<PluginHost::Library>& PluginHost::libraries()
{
    if (m_scanned)
        return m_libraries;
    m_scanned = true;
    const QDir dir(m_pluginDir);
    const auto entries = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (!QLibrary::isLibrary(info.fileName()))
            continue;
        Library lib;
        lib.fileName = info.fileName();
        lib.loader = std::make_unique<QPluginLoader>(info.absoluteFilePath());
        // Reading the metadata does not load the library.
        const QJsonObject meta = lib.loader->metaData();
        lib.iid = meta.value(QStringLiteral("IID")).toString();
        lib.className = meta.value(QStringLiteral("className")).toString();
        m_libraries.push_back(std::move(lib));
    }
    return m_libraries;
}

QObject* PluginHost::instanceFor(const char* iid)
{
    const QString wanted = QString::fromLatin1(iid);
    for (Library& lib : libraries()) {
        if (lib.iid == wanted)
            return lib.loader->instance();
    }
    return nullptr;
}

void PluginHost::reportMissing(const char* what) const
{
    std::fprintf(stderr, "plm-host: no %s plugin in %s\n", what, qPrintable(m_pluginDir));
}
