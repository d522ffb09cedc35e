#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/types/Matrix.h"

namespace Lumo
{
// One image of a batch drawn through a matrix: the source rectangle centred on the matrix's
// origin, placed at (mX, mY), in mColor when images are colourised.
struct MatrixQuad
{
    Matrix3 mMatrix;
    float mX = 0.0f;
    float mY = 0.0f;
    Color mColor;
};
} // namespace Lumo
