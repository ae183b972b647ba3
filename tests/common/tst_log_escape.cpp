// Outside text on its way into a log: what a terminal, a line reader or a bidi display would
// act on is written out as \uXXXX, invalid UTF-8 as \xNN, a backslash as \u005C, and
// everything else passes unchanged. Every row reads back to what it was given.
#include "TestMain.h"

#include "LogEscape.h"
#include "LogUnescape.h"

#include <QTest>

using LogEscape::LineEnds;

// Lets addColumn and QFETCH carry the enum through the test table. The macro has to stand outside
// any namespace.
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

// Each row gives a text, the treatment of its line ends and the exact result; text() also uses the
// row backwards, so an expected result must be reversible.
void LogEscapeTest::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineEnds>("lineEnds");
    QTest::addColumn<QString>("logged");

    // Fixes the order in which the columns are filled and makes the texts QString, the type the
    // columns were declared with.
    const auto row = [](const char* name, const QString& text, LineEnds ends, const QString& logged) {
        QTest::newRow(name) << text << ends << logged;
    };
    row("plain text and tab pass", QStringLiteral("v24.11.1\tok caf\u00e9 \u2713"), LineEnds::Escape,
        QStringLiteral("v24.11.1\tok caf\u00e9 \u2713"));
    // The character is stored as a high and a low surrogate; as a pair they pass, while either one
    // alone is escaped.
    row("a character outside the BMP passes", QString::fromUcs4(U"node \U0001F600"), LineEnds::Escape, QString::fromUcs4(U"node \U0001F600"));
    row("line feed", QStringLiteral("a\nb"), LineEnds::Escape, QStringLiteral("a\\u000Ab"));
    row("carriage return", QStringLiteral("a\rb"), LineEnds::Escape, QStringLiteral("a\\u000Db"));
    // A carriage return is kept only directly before a line feed. The one before "d" and the one
    // at the very end have none after them and are escaped.
    row("line feeds kept, a carriage return alone escaped", QStringLiteral("a\r\nb\nc\rd\r"), LineEnds::Keep,
        QStringLiteral("a\r\nb\nc\\u000Dd\\u000D"));
    // Looking one character ahead decides: the first carriage return is followed by another and is
    // escaped, the second belongs to the line feed.
    row("a carriage return before a carriage return and line feed", QStringLiteral("a\r\r\nb"), LineEnds::Keep,
        QStringLiteral("a\\u000D\r\nb"));
    // The blanks follow each line feed, also that of a CR LF pair and the last one, after which no
    // text comes.
    row("later lines indented", QStringLiteral("a\nb\r\nc\rd\n"), LineEnds::Indent,
        QStringLiteral("a\n  b\r\n  c\\u000Dd\n  "));
    row("backslash", QStringLiteral("C:\\x \\u001B \\"), LineEnds::Escape, QStringLiteral("C:\\u005Cx \\u005Cu001B \\u005C"));
    row("backspace erases nothing", QStringLiteral("ok\b\b"), LineEnds::Keep, QStringLiteral("ok\\u0008\\u0008"));
    // Only the escape character itself is replaced. The "[2K" and "[1A" after it are printable and
    // do nothing without it.
    row("terminal escape sequence", QStringLiteral("\x1b[2K\x1b[1A2025-01-01"), LineEnds::Keep,
        QStringLiteral("\\u001B[2K\\u001B[1A2025-01-01"));
    row("vertical tab and form feed", QStringLiteral("a\vb\fc"), LineEnds::Keep, QStringLiteral("a\\u000Bb\\u000Cc"));
    row("NUL", QString(QStringLiteral("a%1b")).arg(QChar(0)), LineEnds::Keep, QStringLiteral("a\\u0000b"));
    row("DEL", QStringLiteral("a\x7f"), LineEnds::Keep, QStringLiteral("a\\u007F"));
    row("C1: NEL and CSI", QStringLiteral("a\u0085b\u009bc"), LineEnds::Keep, QStringLiteral("a\\u0085b\\u009Bc"));
    // The range ends at U+009F; the no-break space U+00A0 right behind it passes.
    row("first and last C1", QStringLiteral("\u0080\u009f\u00a0"), LineEnds::Keep, QStringLiteral("\\u0080\\u009F\u00a0"));
    row("line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), LineEnds::Keep, QStringLiteral("a\\u2028b\\u2029c"));
    // The high surrogate is followed by "x" and the two low ones have no high one before them, so
    // none of the three is part of a pair.
    row("lone surrogates", QString(QChar(0xD800)) + QLatin1Char('x') + QChar(0xDC00) + QChar(0xDFFF), LineEnds::Keep,
        QStringLiteral("\\uD800x\\uDC00\\uDFFF"));
    // The lone surrogates that stand for bytes that did not decode (decodedUtf8).
    row("U+DC80 to U+DCFF as bytes", QString(QChar(0xDC80)) + QChar(0xDCFF) + QChar(0xDD00), LineEnds::Keep,
        QStringLiteral("\\x80\\xFF\\uDD00"));
    // "\u202E1.11.42v" shows as "v24.11.1" where text is shown in both directions.
    row("bidi overrides and embeddings", QStringLiteral("\u202A\u202B\u202C\u202D\u202E1.11.42v"), LineEnds::Keep,
        QStringLiteral("\\u202A\\u202B\\u202C\\u202D\\u202E1.11.42v"));
    row("bidi isolates and marks", QStringLiteral("\u2066\u2067\u2068\u2069\u200E\u200F\u061C"), LineEnds::Keep,
        QStringLiteral("\\u2066\\u2067\\u2068\\u2069\\u200E\\u200F\\u061C"));
    row("zero-width characters and byte-order mark", QStringLiteral("v\u200B2\u200C4\u200D\u2060\uFEFF"), LineEnds::Keep,
        QStringLiteral("v\\u200B2\\u200C4\\u200D\\u2060\\uFEFF"));
    // These stand directly beside escaped characters, such as U+200A before U+200B and U+202F
    // after U+202E, so a range that is one too wide fails here. U+FFFD passes as an ordinary
    // character, because bytes that do not decode are written as \xNN instead.
    row("neighbours of the escaped ranges pass", QStringLiteral("\u061B\u200A\u2027\u202F\u2061\u2065\u206A\uFEFE\uFFFD"),
        LineEnds::Escape, QStringLiteral("\u061B\u200A\u2027\u202F\u2061\u2065\u206A\uFEFE\uFFFD"));
    row("empty", QString(), LineEnds::Escape, QString());
}

// Checks the row in both directions, and that holdsControl agrees with what escaping changes
// beyond backslashes.
void LogEscapeTest::text()
{
    QFETCH(QString, text);
    QFETCH(LineEnds, lineEnds);
    QFETCH(QString, logged);
    QCOMPARE(LogEscape::escaped(text, lineEnds), logged);
    QString unindented = logged;
    // The blanks are layout and not part of the text. One pair is taken off per line feed, so a
    // line that began with two blanks of its own is logged with four and keeps two.
    if (lineEnds == LineEnds::Indent)
        unindented.replace(QStringLiteral("\n  "), QStringLiteral("\n"));
    // The expected value is wrapped in an optional, so a text that cannot be read back fails the
    // comparison even where the row's text is empty.
    QCOMPARE(LogUnescape::text(unindented), std::optional<QString>(text));
    // Text without a control shows as it is, its backslashes aside.
    QCOMPARE(LogEscape::holdsControl(text), LogEscape::escaped(text) != QString(text).replace(u'\\', QStringLiteral("\\u005C")));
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
    // Decoded loosely, these two bytes would give U+002F, a slash. UTF-8 forbids the longer form,
    // so both are kept as bytes.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << QStringLiteral("\\xE0\\x80\\xAF");
    // The three bytes would give U+D800, which UTF-8 may not encode.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
    // The four bytes would give U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
    QTest::newRow("cut short at the end") << QByteArray("ok\xe2\x9c") << QStringLiteral("ok\\xE2\\x9C");
    // Two of the three bytes of U+2713 are there. The "!" that breaks the sequence must not be
    // swallowed with them.
    QTest::newRow("cut short before ASCII") << QByteArray("\xe2\x9c!") << QStringLiteral("\\xE2\\x9C!");
    // The length is given because the constructor would otherwise stop at the NUL and see only
    // "a".
    QTest::newRow("NUL byte") << QByteArray("a\0b", 3) << QStringLiteral("a\\u0000b");
    QTest::newRow("FF and FE") << QByteArray("\xff\xfe") << QStringLiteral("\\xFF\\xFE");
    QTest::newRow("a backslash before a byte that does not decode") << QByteArray("\\\xff") << QStringLiteral("\\u005C\\xFF");
    // The literal is in two pieces because a hex escape takes every hex digit that follows;
    // written as one, the "1" would join \xae.
    QTest::newRow("bidi override in UTF-8") << QByteArray("\xe2\x80\xae" "1.11.42v") << QStringLiteral("\\u202E1.11.42v");
}

void LogEscapeTest::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, logged);
    QCOMPARE(LogEscape::escapedUtf8(bytes), logged);
    QCOMPARE(LogUnescape::utf8(logged), std::optional<QByteArray>(bytes));
}

PLM_TEST_MAIN(LogEscapeTest)
#include "tst_log_escape.moc"
