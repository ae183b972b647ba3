#pragma once

#include <QString>
#include <QStringList>

// The messages of an install log, in order, without their time stamps. A message that
// spans several lines comes back whole. Every entry must start with a well-formed stamp.
QStringList readLogMessages(const QString& path);
