/*
 * Loads a plugin library, calls its exported metadata function directly and decodes the block it
 * returns, without creating the plugin's instance. Failures are reported in the result's error
 * field.
 */
#include "PluginMetadata.h"

#include <QLibrary>

namespace {

// The exported function returns this by value, so the order and types of the fields must match its
// own.
struct MetaDataBlock
{
    const uchar* data;
    size_t size;
};
using QueryMetaData = MetaDataBlock (*)();

} // namespace

PluginMetadata readPluginMetadata(const QString& libraryPath)
{
    PluginMetadata result;
    QLibrary library(libraryPath);
    // A missing symbol makes load() fail here instead of surfacing at a later call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        result.error = library.errorString();
        return result;
    }
    auto query = reinterpret_cast<QueryMetaData>(library.resolve("qt_plugin_query_metadata_v2"));
    result.exportsInstance = library.resolve("qt_plugin_instance") != nullptr;
    if (!query) {
        result.error = QStringLiteral("qt_plugin_query_metadata_v2 is not exported");
    } else {
        const MetaDataBlock block = query();
        if (block.size <= 4) {
            result.error = QStringLiteral("the metadata block has %1 bytes, no room for CBOR").arg(block.size);
        } else {
            const char* bytes = reinterpret_cast<const char*>(block.data);
            // Copies the bytes, as the block belongs to the library and goes away with it. A block
            // of 20 bytes gives 4 of header and 16 of CBOR.
            result.header = QByteArray(bytes, 4);
            QCborParserError parseError;
            result.value = QCborValue::fromCbor(QByteArray(bytes + 4, qsizetype(block.size) - 4), &parseError);
            if (parseError.error != QCborError::NoError)
                result.error = QStringLiteral("the metadata is not CBOR: ") + parseError.errorString();
        }
    }
    // False when something else in the process still holds the library.
    result.unloaded = library.unload();
    return result;
}
