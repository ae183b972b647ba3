/*
 * Judges a picture pixel by pixel, without recognising any text: one function counts colours, the
 * other counts rows that alternate between dark and light.
 */
#include "ImageContent.h"

#include <QColor>
#include <QSet>

namespace ImageContent {

int distinctColours(const QImage& image, int limit)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Forces full opacity, so colours differing only in alpha count once.
            colours.insert(image.pixel(x, y) | 0xff000000u);
            if (colours.size() >= limit)
                return limit;
        }
    return int(colours.size());
}

int textLikeRows(const QImage& image, int minCrossings)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        int crossings = 0;
        int state = 0;  // -1 dark, +1 light, 0 not yet known
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            // Greys from 96 to 160 keep the previous state, so soft glyph edges add nothing: 0,
            // 128, 255 is one crossing.
            const int now = grey < 96 ? -1 : grey > 160 ? 1 : state;
            if (state != 0 && now != state)
                ++crossings;
            state = now;
        }
        if (crossings >= minCrossings)
            ++rows;
    }
    return rows;
}

} // namespace ImageContent
