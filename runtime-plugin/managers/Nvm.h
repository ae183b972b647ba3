#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <optional>

// nvm: its folders, its default alias followed through the alias files, and those files read
// as nvm reads them.
namespace VersionManagers {

Pick nvmCandidate(const Places& places, const RuntimeVersion::Window& window);

// The readers are pure functions of the bytes handed in: the folders and the bounded file
// reads stay with nvmCandidate.

// An nvm alias file: the first line that is not blank once a "#" comment is removed, without
// blanks at its end; "" when there is none.
QByteArray nvmAliasValue(QByteArrayView content);

// A .nvmrc as nvm.sh reads it: of the lines not blank once a "#" comment is removed, each
// without blanks at both ends, those holding "=" are settings and the one other is the
// version; "" when there is none, or more than one, or a setting nvm refuses.
QByteArray nvmRcValue(QByteArrayView content);

// nvm's "lts/-N" (the Nth LTS line before the newest): N, or nullopt for any other name.
std::optional<int> nvmLtsBack(QStringView name);

} // namespace VersionManagers
