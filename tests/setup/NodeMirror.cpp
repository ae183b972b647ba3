#include "NodeMirror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace NodeMirror {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read fixture %s", qPrintable(path));
    return file.readAll();
}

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
        server.setRoute(path, fileRoute(readFile(file), type));
        if (isIndex)
            server.setRoute(path.chopped(int(qstrlen("index.html"))), fileRoute(readFile(file), type));
    }
}

QByteArray checksumLine(const QByteArray& body, const QString& name)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "  " + name.toUtf8() + '\n';
}

} // namespace NodeMirror
