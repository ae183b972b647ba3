#include "ManagerFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace ManagerFiles {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

QByteArray nvmAliasValue(QByteArrayView content)
{
    for (QByteArrayView line : QByteArray::fromRawData(content.data(), content.size()).split('\n')) {
        const qsizetype comment = line.indexOf('#');
        if (comment >= 0)
            line = line.first(comment);
        while (!line.isEmpty() && isBlank(line.back()))
            line.chop(1);
        if (!line.isEmpty())
            return line.toByteArray();
    }
    return {};
}

std::optional<int> nvmLtsBack(QStringView name)
{
    // nvm takes "lts/-" and a number that does not start with 0; what follows a further "-"
    // is not part of it.
    const QStringView prefix = u"lts/-";
    if (!name.startsWith(prefix))
        return std::nullopt;
    const QStringView number = name.sliced(prefix.size()).split(u'-').front();
    if (number.isEmpty() || number.size() > 4 || number[0] < u'1' || number[0] > u'9')
        return std::nullopt;
    int n = 0;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

std::optional<ToolVersionsLine> toolVersionsNode(QByteArrayView content)
{
    for (const QByteArray& raw : QByteArray::fromRawData(content.data(), content.size()).split('\n')) {
        const qsizetype comment = raw.indexOf('#');
        const QByteArray line = (comment >= 0 ? raw.first(comment) : raw).simplified();
        QList<QByteArray> words = line.split(' ');
        if (words.size() >= 2 && words.first() == "nodejs") {
            words.removeFirst();
            return ToolVersionsLine{line, words};
        }
    }
    return std::nullopt;
}

VoltaDefault voltaDefault(QByteArrayView content)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return {{}, QStringLiteral("is no JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset)};
    if (!document.isObject())
        return {{}, QStringLiteral("holds no JSON object")};
    const QJsonValue node = document.object().value(QLatin1String("node"));
    if (node.isNull() || node.isUndefined())
        return {};
    const QJsonValue runtime = node.toObject().value(QLatin1String("runtime"));
    if (!node.isObject() || !(runtime.isString() || runtime.isNull() || runtime.isUndefined()))
        return {{}, QStringLiteral("gives node.runtime in a form volta does not write")};
    return {runtime.toString(), {}};
}

} // namespace ManagerFiles
