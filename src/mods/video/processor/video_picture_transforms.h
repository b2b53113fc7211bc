// Picture transforms: mirror, flip, 180-degree turn and scaling in every colour format.
#pragma once

#include <cstdint>

// Every function works plane by plane for the planar formats and channel by channel for the
// packed YUV formats (the Y samples of a row as one channel, each chroma byte as another), so
// that chroma stays with its luminance. Mirror, flip and rotate may work in place; scaling
// may not. A format code outside 1..18 raises the critical-error notice and changes nothing.
// Source sizes for scaling may be negative: the source is then read right to left (or bottom
// to top).
bool MirrorFrame(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height, int32_t format);
bool FlipPicture(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height, int32_t format);
bool RotatePicture(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                   int32_t format);
bool ScalePictureNearest(uint8_t* destination, const uint8_t* source, int32_t destinationWidth,
                         int32_t destinationHeight, int32_t sourceWidth, int32_t sourceHeight,
                         int32_t format);
// COLOR8 is scaled by nearest neighbour (indexes cannot be interpolated).
bool ScalePictureBilinear(uint8_t* destination, const uint8_t* source, int32_t destinationWidth,
                          int32_t destinationHeight, int32_t sourceWidth, int32_t sourceHeight,
                          int32_t format);
// RGB24 (and BGR24) scalers; each destination row is width x 3 bytes followed by rowPadding.
void ScaleRGB24Nearest(uint8_t* destination, const uint8_t* source, int32_t destinationWidth,
                       int32_t destinationHeight, int32_t sourceWidth, int32_t sourceHeight,
                       int32_t rowPadding);
void ScaleRGB24Bilinear(uint8_t* destination, const uint8_t* source, int32_t destinationWidth,
                        int32_t destinationHeight, int32_t sourceWidth, int32_t sourceHeight,
                        int32_t rowPadding);

// Chooses the operation from the sizes: equal sizes copy, a negated height flips, a negated
// width mirrors, both turn; anything else scales, mode 1 nearest neighbour, mode 2 bilinear.
bool TransformPicture(uint8_t* destination, const uint8_t* source, int32_t destinationWidth,
                      int32_t destinationHeight, int32_t sourceWidth, int32_t sourceHeight, int32_t format,
                      int32_t mode);
