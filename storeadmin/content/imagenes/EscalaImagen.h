#pragma once
// EscalaImagen: the two-pass separable filtered rescaling that reduces pictures
// (General Filtered Image Rescaling, Graphics Gems III).
//
// A picture is scaled first across (into an intermediate picture of the destination's
// width and the source's height), then down, each pass with a list of contributors per
// destination pixel worked out once. The arithmetic is fixed because stored pictures
// must come out the same on every station:
//   - the scale of an axis is (destination - 1) / (source - 1), or destination / source
//     when either size is 1 (a one-pixel source or destination has no span to map);
//   - destination pixel i is centred on source position i / scale; enlarging (scale
//     >= 1) takes the source pixels j within the filter's support of the centre with
//     weight filter(centre - j); shrinking widens the reach to support / scale and
//     weighs filter((centre - j) * scale) * scale; zero weights are dropped and an index
//     outside the source is mirrored at the edge (-j, or 2 * size - j - 1);
//   - red, green and blue are summed apart in single precision; a sum above 255 gives
//     255, below 0 gives 0, any other its nearest integer, ties to even. The weights are
//     not normalised, so a sum may overshoot and is clamped.
// Alpha is not carried: the result is an opaque RGB32 picture.

#include <QImage>

namespace sa::storeadmin {

// A filter: its value at distance x (in source pixels) and its support.
struct FiltroEscala {
    float (*valor)(float x);
    float soporte;
};

// 1 when -0.5 < x <= 0.5, else 0; support 0.5.
float FiltroRectangular(float x);
// 1 - |x| when |x| < 1, else 0; support 1.
float FiltroTriangulo(float x);
// Mitchell-Netravali with B = C = 1/3; support 2.
float FiltroMitchell(float x);

inline constexpr FiltroEscala kRectangular{&FiltroRectangular, 0.5f};
inline constexpr FiltroEscala kTriangulo{&FiltroTriangulo, 1.0f};
inline constexpr FiltroEscala kMitchell{&FiltroMitchell, 2.0f};

// `origen` rescaled to `ancho` x `alto` (both at least 1). Throws sa::Error "Source
// bitmap too small" when the source has no pixels, and for a destination without
// pixels.
QImage EscalaImagen(const QImage& origen, int ancho, int alto, const FiltroEscala& filtro);

}  // namespace sa::storeadmin
