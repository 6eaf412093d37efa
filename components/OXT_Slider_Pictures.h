#pragma once
// The sliders' default pictures, drawn by the program itself: the rulers (groove, grey ramp, hue ramp,
// increasing colour ramp) and the thumbs with their normal and pressed states side by side. Every thumb
// picture has the purple background RGB (128, 0, 128) in its bottom-left pixel, the colour drawn
// transparent; the ruler pictures carry it in their corners.

#include <QImage>
#include <string>

namespace qrn {

constexpr QRgb Slider_Picture_Background = 0xFF800080u;

// The picture of the given resource name (e.g. "LW_RULER_BW"); a null image for an unknown name.
QImage Slider_Picture(const std::string& name);

// `picture` with every pixel of its bottom-left colour made fully transparent.
QImage Slider_Transparent_Copy(const QImage& picture);

}  // namespace qrn
