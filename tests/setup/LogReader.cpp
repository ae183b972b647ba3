#include "LogReader.h"

#include "TestFiles.h"

#include <QRegularExpression>

namespace {

// The message as it was logged: the two blanks that begin each of its later lines taken
// off. A later line without them stays as it is, so a comparison shows it.
QString withoutContinuationIndent(const QString& text)
{
    QString message;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        message += c;
        if (c == QLatin1Char('\n') && QStringView(text).sliced(i + 1).startsWith(u"  "))
            i += 2;
    }
    return message;
}

} // namespace

QList<LogEntry> logEntries(const QByteArray& bytes)
{
    static const QRegularExpression stamp(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} \\+0000) "),
                                          QRegularExpression::MultilineOption);
    const QString text = QString::fromUtf8(bytes);
    QList<QRegularExpressionMatch> matches;
    for (auto it = stamp.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    QList<LogEntry> entries;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const qsizetype start = matches[i].capturedEnd();
        const qsizetype end = i + 1 < matches.size() ? matches[i + 1].capturedStart() : text.size();
        QString message = text.mid(start, end - start);
        message.chop(1);  // the entry's line feed
        entries.append({matches[i].captured(1), withoutContinuationIndent(message)});
    }
    return entries;
}

QStringList readLogMessages(const QString& path)
{
    QStringList messages;
    for (const LogEntry& entry : logEntries(TestFiles::read(path)))
        messages.append(entry.message);
    return messages;
}
