#pragma once

#include "ProcessRunner.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace NodeSetup {

// What the privileged child (osascript asked for administrator rights) is started with.
// The system runs its text through /bin/sh -c as root with the environment osascript was
// given, and that shell reads variables such as SHELLOPTS, PS4 or ENV before any env -i
// in the text; a program of the user's can set them for NodeSetup. So the child gets a
// fixed environment rather than NodeSetup's own: the fixed search path, HOME, USER and
// LOGNAME from the password database (left out when this user has no entry), and
// __CF_USER_TEXT_ENCODING, which the system's text conversion reads, only when it has the
// form isUserTextEncoding takes.
QProcessEnvironment privilegedChildEnvironment();

// Whether value is what macOS writes to __CF_USER_TEXT_ENCODING: three hex numbers, each
// "0x" and 1 to 8 hex digits, joined by ':' ("0x1F5:0x0:0x0"). macOS writes upper-case
// digits; lower-case ones are taken too, being as harmless. Anything else (a bash function
// import among them) is not handed to root's shell. Pure.
bool isUserTextEncoding(QStringView value);

// runProcess with that environment instead of NodeSetup's own.
ProcessResult runPrivilegedChild(const QString& executable, const QStringList& arguments, int timeLimitMs);

} // namespace NodeSetup
