// Outside text on its way into a log: what a terminal or a line reader would act on is
// written out as \uXXXX, invalid UTF-8 as \xNN, and everything else passes unchanged.
#include "TestMain.h"

#include "LogEscape.h"

#include <QTest>

using LogEscape::LineEnds;

Q_DECLARE_METATYPE(LineEnds)

class LogEscapeTest : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void utf8_data();
    void utf8();
};

void LogEscapeTest::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineEnds>("lineEnds");
    QTest::addColumn<QString>("logged");

    const auto row = [](const char* name, const QString& text, LineEnds ends, const QString& logged) {
        QTest::newRow(name) << text << ends << logged;
    };
    row("plain text and tab pass", QStringLiteral("v24.11.1\tok caf\u00e9 \u2713"), LineEnds::Escape,
        QStringLiteral("v24.11.1\tok caf\u00e9 \u2713"));
    row("a character outside the BMP passes", QString::fromUcs4(U"node \U0001F600"), LineEnds::Escape, QString::fromUcs4(U"node \U0001F600"));
    row("line feed", QStringLiteral("a\nb"), LineEnds::Escape, QStringLiteral("a\\u000Ab"));
    row("carriage return", QStringLiteral("a\rb"), LineEnds::Escape, QStringLiteral("a\\u000Db"));
    row("line ends kept", QStringLiteral("a\r\nb\nc\rd"), LineEnds::Keep, QStringLiteral("a\r\nb\nc\rd"));
    row("backspace erases nothing", QStringLiteral("ok\b\b"), LineEnds::Keep, QStringLiteral("ok\\u0008\\u0008"));
    row("terminal escape sequence", QStringLiteral("\x1b[2K\x1b[1A2025-01-01"), LineEnds::Keep,
        QStringLiteral("\\u001B[2K\\u001B[1A2025-01-01"));
    row("vertical tab and form feed", QStringLiteral("a\vb\fc"), LineEnds::Keep, QStringLiteral("a\\u000Bb\\u000Cc"));
    row("NUL", QString(QStringLiteral("a%1b")).arg(QChar(0)), LineEnds::Keep, QStringLiteral("a\\u0000b"));
    row("DEL", QStringLiteral("a\x7f"), LineEnds::Keep, QStringLiteral("a\\u007F"));
    row("C1: NEL and CSI", QStringLiteral("a\u0085b\u009bc"), LineEnds::Keep, QStringLiteral("a\\u0085b\\u009Bc"));
    row("first and last C1", QStringLiteral("\u0080\u009f\u00a0"), LineEnds::Keep, QStringLiteral("\\u0080\\u009F\u00a0"));
    row("line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), LineEnds::Keep, QStringLiteral("a\\u2028b\\u2029c"));
    row("lone surrogates", QString(QChar(0xD800)) + QLatin1Char('x') + QChar(0xDC00), LineEnds::Keep,
        QStringLiteral("\\uD800x\\uDC00"));
    row("empty", QString(), LineEnds::Escape, QString());
}

void LogEscapeTest::text()
{
    QFETCH(QString, text);
    QFETCH(LineEnds, lineEnds);
    QFETCH(QString, logged);
    QCOMPARE(LogEscape::escaped(text, lineEnds), logged);
}

void LogEscapeTest::utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("logged");

    QTest::newRow("valid, two to four bytes") << QByteArray("caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80")
                                              << QString::fromUcs4(U"caf\u00e9 \u2713 \U0001F600");
    QTest::newRow("controls in valid text") << QByteArray("v1\x1b[0m\n\xc2\x85") << QStringLiteral("v1\\u001B[0m\\u000A\\u0085");
    QTest::newRow("a stray continuation byte") << QByteArray("a\x80z") << QStringLiteral("a\\x80z");
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("caf\xe9!") << QStringLiteral("caf\\xE9!");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << QStringLiteral("\\xE0\\x80\\xAF");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
    QTest::newRow("cut short at the end") << QByteArray("ok\xe2\x9c") << QStringLiteral("ok\\xE2\\x9C");
    QTest::newRow("cut short before ASCII") << QByteArray("\xe2\x9c!") << QStringLiteral("\\xE2\\x9C!");
    QTest::newRow("NUL byte") << QByteArray("a\0b", 3) << QStringLiteral("a\\u0000b");
    QTest::newRow("FF and FE") << QByteArray("\xff\xfe") << QStringLiteral("\\xFF\\xFE");
}

void LogEscapeTest::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, logged);
    QCOMPARE(LogEscape::escapedUtf8(bytes), logged);
}

PLM_TEST_MAIN(LogEscapeTest)
#include "tst_log_escape.moc"
