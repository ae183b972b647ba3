#pragma once

#include "LocalHttpServer.h"

#include <QByteArray>
#include <QString>

// A local stand-in for the Node.js distribution server, built from a folder tree such as
// tests/fixtures/node-mirror: every file is served at its path below the tree, and a
// folder that holds index.html answers at its path with a trailing slash.
namespace NodeMirror {

inline constexpr char kDirectory[] = "/dist/latest-v24.x/";
inline constexpr char kPackageName[] = "node-v24.11.1.pkg";

void serveTree(LocalHttpServer& server, const QString& root);

// A file's body as a route (200, no delay).
LocalHttpServer::Route fileRoute(const QByteArray& body, const QByteArray& contentType = "application/octet-stream");

// One GNU checksum line ("<sha256 hex>  <name>\n") for body.
QByteArray checksumLine(const QByteArray& body, const QString& name);

} // namespace NodeMirror
