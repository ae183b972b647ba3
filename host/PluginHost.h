#pragma once

#include <QList>
#include <QPluginLoader>
#include <QString>

#include <memory>

// Loads the plugin libraries of the bundle's PlugIns folder the way the host application
// does: QPluginLoader, match by the interface id in the metadata, qobject_cast.
// Loaded libraries stay loaded for the life of the host.
class PluginHost
{
public:
    struct Library
    {
        QString fileName;
        QString iid;        // empty when the file holds no Qt plugin
        QString className;
        std::unique_ptr<QPluginLoader> loader;
    };

    explicit PluginHost(QString pluginDir);

    QString pluginDir() const { return m_pluginDir; }
    // Every library file in the folder, with its metadata read (nothing instantiated yet).
    std::vector<Library>& libraries();

    // The plugin object of the first library whose interface id is iid, or nullptr.
    QObject* instanceFor(const char* iid);

    template <class Interface>
    Interface* find()
    {
        return qobject_cast<Interface*>(instanceFor(qobject_interface_iid<Interface*>()));
    }

    // find(), saying on standard error which plugin is missing (what: "runtime", "About" ...).
    template <class Interface>
    Interface* require(const char* what)
    {
        Interface* plugin = find<Interface>();
        if (!plugin)
            reportMissing(what);
        return plugin;
    }

    // The default folder: PlugIns beside the executable's MacOS folder.
    static QString bundlePluginDir();

private:
    void reportMissing(const char* what) const;

    QString m_pluginDir;
    bool m_scanned = false;
    std::vector<Library> m_libraries;
};
