#pragma once

#include <QString>

class QPluginLoader;

// Gives `loader` the plugin library so that unload() really unmaps it, as for a host that
// unloads its plugins. Qt sets its keep-loaded hint when a loader is given a file name, and
// Qt 6.8 adds hints set afterwards to the library's hints instead of replacing them (6.4
// replaced them), so clearing them later unloads nothing there. The hints go first, on a
// loader that has no file yet, and the file after: that unloads on both.
void openUnloadable(QPluginLoader& loader, const QString& library);
