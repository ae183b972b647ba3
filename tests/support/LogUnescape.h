#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// What LogEscape was given, read back from what it wrote: the proof that every escape in a
// log stands for exactly one text. Nothing, when a backslash starts no escape.
namespace LogUnescape {

// escaped()'s text: \uXXXX gives that UTF-16 unit, \xNN the lone surrogate U+DC00 + NN
// that stands for a byte that did not decode. Line ends come back as they are, so the
// Indent form's two blanks must be taken off first.
std::optional<QString> text(QStringView logged);

// escapedUtf8()'s bytes: the text as UTF-8, each U+DC80-U+DCFF as the byte it stands for.
std::optional<QByteArray> utf8(QStringView logged);

// Whether c could steer a terminal, end a line for a line reader, or hide or reorder text
// on display: what no escaped text holds, a line feed and a carriage return before one
// aside where the line ends are kept. Listed apart from the escape, to check it.
bool actsOnDisplay(char16_t c);

} // namespace LogUnescape
