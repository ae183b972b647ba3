#include "LogReader.h"

#include <QFile>
#include <QRegularExpression>

QStringList readLogMessages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} \\+0000 "),
                                          QRegularExpression::MultilineOption);
    QList<QRegularExpressionMatch> matches;
    for (auto it = stamp.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    QStringList messages;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const qsizetype start = matches[i].capturedEnd();
        const qsizetype end = i + 1 < matches.size() ? matches[i + 1].capturedStart() : text.size();
        messages.append(text.mid(start, end - start).chopped(1));  // the entry's line feed
    }
    return messages;
}
