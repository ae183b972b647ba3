#pragma once

#include <QImage>

// What a rendered window shows, measured on its picture.
namespace ImageContent {

// The number of distinct colours, counted up to `limit`.
int distinctColours(const QImage& image, int limit = 64);

// The number of pixel rows that cross between dark and light at least `minCrossings` times:
// a line of text makes a band of such rows, a blank or flat picture none.
int textLikeRows(const QImage& image, int minCrossings = 8);

} // namespace ImageContent
