#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace NodeSetup {

// One answer's "Content-Range: bytes first-last/total": the bytes it carries of the whole.
struct ContentRange
{
    qint64 first = 0;
    qint64 last = 0;  // inclusive
    qint64 total = 0;

    qint64 length() const { return last - first + 1; }
};

// The range a header names, when it is exactly "bytes <first>-<last>/<total>" with
// first <= last < total; anything else (an unknown total "*", signs, blanks inside,
// numbers past 18 digits) is nothing.
std::optional<ContentRange> parseContentRange(QByteArrayView header);

// Whether a slice continues a download where it stands: it starts at the bytes written so
// far, ends no later than asked and belongs to a file of the same total.
bool continuesDownload(const ContentRange& range, qint64 written, qint64 askedLast, qint64 total);

} // namespace NodeSetup
