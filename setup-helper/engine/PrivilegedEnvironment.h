#pragma once

#include "ProcessRunner.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace NodeSetup {

// What the privileged child (osascript asked for administrator rights) is started with.
// The system runs its text through /bin/sh -c as root with the environment osascript was
// given, and that shell reads variables such as SHELLOPTS, PS4 or ENV before any env -i
// in the text; a program of the user's can set them for NodeSetup. So the child gets a
// fixed environment rather than NodeSetup's own: the fixed search path, HOME, USER and
// LOGNAME from the password database (left out when this user has no entry), and
// __CF_USER_TEXT_ENCODING when it is set, which the system's text conversion reads.
QProcessEnvironment privilegedChildEnvironment();

// runProcess with that environment instead of NodeSetup's own.
ProcessResult runPrivilegedChild(const QString& executable, const QStringList& arguments, int timeLimitMs);

} // namespace NodeSetup
