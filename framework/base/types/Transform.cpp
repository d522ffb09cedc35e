/*
 * Keeps a transform as a pre-translation, a scale or a rotation, and a post-translation while
 * those suffice, switching to the full matrix once a call cannot be folded in. The switch lasts
 * until Reset. Translate, RotateRad and Scale update the parameters and mark them dirty.
 * UpdateMatrix rebuilds the matrix only when it is dirty, and GetMatrix calls it before returning.
 * MakeComplex builds the matrix once from the parameters, and after that every call goes straight
 * to mMatrix.
 */
#include "framework/base/types/Transform.h"

namespace Lumo
{
void Transform::Reset()
{
    mDirty = true;
    mComplex = false;
    mRotated = false;
    mScaled = false;
    mTransX1 = mTransY1 = 0.0f;
    mTransX2 = mTransY2 = 0.0f;
    mScaleX = mScaleY = 1.0f;
    mRot = 0.0f;
}

void Transform::Translate(float tx, float ty)
{
    if (mComplex)
    {
        mMatrix.Translate(tx, ty);
        return;
    }
    mDirty = true;
    // Once the transform is rotated or scaled, a translation must act after that, so it joins the
    // post-translation.
    if (mRotated || mScaled)
    {
        mTransX2 += tx;
        mTransY2 += ty;
    }
    else
    {
        mTransX1 += tx;
        mTransY1 += ty;
    }
}

void Transform::RotateRad(float radians)
{
    if (mComplex)
    {
        mMatrix.Rotate(radians);
        return;
    }
    // A rotation after a scale cannot be held in the parameters, so the matrix takes over from
    // here.
    if (mScaled)
    {
        MakeComplex();
        mMatrix.Rotate(radians);
        return;
    }
    mRot += radians;
    mDirty = true;
    mRotated = true;
}

void Transform::RotateDeg(float degrees)
{
    // Pi as its single-precision value, the product formed in double precision.
    const double pi = static_cast<double>(3.1415927f);
    RotateRad(static_cast<float>(static_cast<double>(degrees) * pi / 180.0));
}

void Transform::Scale(float sx, float sy)
{
    if (mComplex)
    {
        mMatrix.Scale(sx, sy);
        return;
    }
    // A scale folds in only with no rotation, no pre-translation and a non-negative y. The x
    // factor must be non-negative or bring the x scale to exactly -1, a mirror.
    bool staysSimple = !mRotated && mTransX1 == 0.0f && mTransY1 == 0.0f && sy >= 0.0f &&
                       (sx >= 0.0f || sx * mScaleX == -1.0f);
    if (staysSimple)
    {
        mScaleX *= sx;
        mScaleY *= sy;
        mDirty = true;
        mScaled = true;
        return;
    }
    MakeComplex();
    mMatrix.Scale(sx, sy);
}

void Transform::MakeComplex()
{
    if (mComplex)
        return;
    mComplex = true;
    UpdateMatrix();
}

void Transform::UpdateMatrix()
{
    if (!mDirty)
        return;
    mDirty = false;
    mMatrix.LoadIdentity();
    mMatrix.m[0][2] = mTransX1;
    mMatrix.m[1][2] = mTransY1;
    if (mScaled)
    {
        mMatrix.m[0][0] = mScaleX;
        mMatrix.m[1][1] = mScaleY;
    }
    else if (mRotated)
    {
        // Rotating the identity that holds the pre-translation gives R x T(pre), because Rotate
        // multiplies from the left.
        mMatrix.Rotate(mRot);
    }
    if (mTransX2 != 0.0f || mTransY2 != 0.0f)
        mMatrix.Translate(mTransX2, mTransY2);
}

const Matrix3& Transform::GetMatrix()
{
    UpdateMatrix();
    return mMatrix;
}
} // namespace Lumo
