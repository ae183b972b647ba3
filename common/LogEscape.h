#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text from outside (a program's answer, a server's words, a file, a folder name) as it may
// go into a log. Every C0 control but tab, DEL, the C1 controls and the line and paragraph
// separators (U+2028, U+2029) are written as \uXXXX: such a character could move a
// terminal's cursor, erase what an entry said, start a forged entry for a line reader or make
// grep take the log for binary. A lone UTF-16 surrogate is written the same way. Both the
// runtime plugin and NodeSetup log through this, so their logs escape alike.
namespace LogEscape {

enum class LineEnds {
    Escape,  // LF and CR become \u000A and \u000D: the text stays on its line
    Keep,    // LF and CR stay, for a log that indents continuation lines itself
};

QString escaped(QStringView text, LineEnds lineEnds = LineEnds::Escape);

// The same for bytes meant to be UTF-8: what decodes is escaped as above, each byte of a
// sequence that does not decode (overlong, a surrogate, past U+10FFFF, cut short) is shown as
// \xNN instead of being dropped or replaced.
QString escapedUtf8(QByteArrayView bytes, LineEnds lineEnds = LineEnds::Escape);

} // namespace LogEscape
