#pragma once

#include <QString>
#include <QUrl>

namespace NodeSetup {

// A URL as text for a person (the install log, a status text, an alert): without its
// user name and password, which the request itself keeps. Every place that turns a URL
// into such text goes through these.

// The URL, fully encoded, without user name and password.
QString shownURL(const QUrl& url);

// The same for text that may not parse as a URL (the --base-url as given): whatever
// stands between "//" and the last "@" of the authority is left out.
QString shownURLText(const QString& text);

// A sentence from elsewhere (Qt's error texts quote the URL they were given) with the
// user name and password of url left out wherever it quotes them.
QString withoutUserInfo(QString text, const QUrl& url);

} // namespace NodeSetup
