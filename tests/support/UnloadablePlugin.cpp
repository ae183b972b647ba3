#include "UnloadablePlugin.h"

#include <QLibrary>
#include <QPluginLoader>

void openUnloadable(QPluginLoader& loader, const QString& library)
{
    loader.setFileName(QString());
    loader.setLoadHints(QLibrary::LoadHints());
    loader.setFileName(library);
}
