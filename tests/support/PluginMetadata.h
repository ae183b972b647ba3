#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QString>

// A plugin's metadata block as a host reads it: the library loaded with every symbol resolved,
// the block taken from its exported query function, then the library unloaded again.
struct PluginMetadata
{
    QString error;         // empty when the block was read and decoded
    QByteArray header;     // the four bytes before the CBOR: format version, Qt major, Qt minor, needs
    QCborValue value;      // the decoded CBOR
    bool exportsInstance = false;  // qt_plugin_instance is exported too
    bool unloaded = false;         // the library really left the process afterwards
};

PluginMetadata readPluginMetadata(const QString& libraryPath);
