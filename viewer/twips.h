#pragma once
// Window layouts are given in twips: 1440 to the inch, so 15 to a pixel at 96
// dots per inch. These convert with the logical resolution of the widget's
// screen, so layouts keep their size in inches on other screens.

#include <QPaintDevice>
#include <QtMath>

namespace quillet::viewer {

inline constexpr int kTwipsPerInch = 1440;

inline int twipsToPixelsX(const QPaintDevice &device, int twips)
{
    return qRound(twips * static_cast<double>(device.logicalDpiX()) / kTwipsPerInch);
}

inline int twipsToPixelsY(const QPaintDevice &device, int twips)
{
    return qRound(twips * static_cast<double>(device.logicalDpiY()) / kTwipsPerInch);
}

inline int pixelsToTwipsX(const QPaintDevice &device, int pixels)
{
    return qRound(pixels * static_cast<double>(kTwipsPerInch) / device.logicalDpiX());
}

inline int pixelsToTwipsY(const QPaintDevice &device, int pixels)
{
    return qRound(pixels * static_cast<double>(kTwipsPerInch) / device.logicalDpiY());
}

// A rectangle given as left, top, width and height in twips.
inline QRect twipsToPixels(const QPaintDevice &device, int left, int top, int width, int height)
{
    return QRect(twipsToPixelsX(device, left), twipsToPixelsY(device, top), twipsToPixelsX(device, width),
        twipsToPixelsY(device, height));
}

} // namespace quillet::viewer
