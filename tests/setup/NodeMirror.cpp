#include "NodeMirror.h"

#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace NodeMirror {

LocalHttpServer::Route fileRoute(const QByteArray& body, const QByteArray& contentType)
{
    LocalHttpServer::Route route;
    route.body = body;
    route.contentType = contentType;
    return route;
}

void serveTree(LocalHttpServer& server, const QString& root)
{
    const QDir base(root);
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString path = QLatin1Char('/') + base.relativeFilePath(file);
        const bool isIndex = QFileInfo(file).fileName() == QLatin1String("index.html");
        const QByteArray type = isIndex ? "text/html" : path.endsWith(QLatin1String(".txt")) ? "text/plain" : "application/octet-stream";
        server.setRoute(path, fileRoute(TestFiles::read(file), type));
        if (isIndex)
            server.setRoute(path.chopped(int(qstrlen("index.html"))), fileRoute(TestFiles::read(file), type));
    }
}

QByteArray checksumLine(const QByteArray& body, const QString& name)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "  " + name.toUtf8() + '\n';
}

} // namespace NodeMirror
