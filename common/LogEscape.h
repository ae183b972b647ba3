#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text from outside (a program's answer, a server's words, a file, a folder name, a host's
// message) as it may go into a log. Written as \uXXXX: every C0 control but tab, DEL, the
// C1 controls, the line and paragraph separators (U+2028, U+2029), the bidirectional
// controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), the zero-width
// characters (U+200B-U+200D, U+2060), U+FEFF and a lone UTF-16 surrogate: such a character
// could move a terminal's cursor, erase what an entry said, start a forged entry for a
// line reader, make grep take the log for binary, or show a text in another order than it
// has. A backslash is written as \u005C, so every \u or \x in a log is an escape and reads
// back to exactly one text. The runtime plugin, NodeSetup and the logging plugin all log
// through this, so their logs escape alike.
namespace LogEscape {

enum class LineEnds {
    Escape,  // LF and CR become \u000A and \u000D: the text stays on its line
    Keep,    // a line feed, alone or after a carriage return, stays; any other CR is escaped
    Indent,  // as Keep, and each line after the first starts with two blanks, for a log
             // whose entries start a line: no later line of the text can pass for one
};

QString escaped(QStringView text, LineEnds lineEnds = LineEnds::Escape);

// Bytes meant to be UTF-8 as text, nothing lost: each byte of a sequence that does not
// decode (overlong, a surrogate, past U+10FFFF, cut short) becomes the lone surrogate
// U+DC80-U+DCFF of its value, which no decoding gives and escaped() writes as \xNN.
QString decodedUtf8(QByteArrayView bytes);

// escaped(decodedUtf8(bytes)): a byte that does not decode is shown as \xNN instead of
// being dropped or replaced.
QString escapedUtf8(QByteArrayView bytes, LineEnds lineEnds = LineEnds::Escape);

// Whether text holds a line end or anything else escaped() writes as \uXXXX or \xNN,
// a backslash aside: text without one shows as it is, on its line and in its order.
bool holdsControl(QStringView text);

} // namespace LogEscape
