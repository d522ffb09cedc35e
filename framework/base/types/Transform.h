#pragma once

#include "framework/base/types/Matrix.h"

namespace Lumo
{
// A 2D transform held as parameters while it is simple: T(post) x S x T(pre) or
// T(post) x R x T(pre) (the scaled form never has a pre-translation). Anything else turns it into
// a full matrix ("complex"). The matrix is composed lazily.
class Transform
{
public:
    Matrix3 mMatrix{false};
    bool mDirty = true;
    bool mComplex = false;
    bool mRotated = false;
    bool mScaled = false;
    float mTransX1 = 0.0f; // pre-translation
    float mTransY1 = 0.0f;
    float mTransX2 = 0.0f; // post-translation
    float mTransY2 = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mRot = 0.0f; // radians

    Transform() { Reset(); }

    void Reset();
    void Translate(float tx, float ty);
    void RotateRad(float radians);
    void RotateDeg(float degrees);
    void Scale(float sx, float sy);
    void MakeComplex();
    void UpdateMatrix();
    const Matrix3& GetMatrix();
};
} // namespace Lumo
