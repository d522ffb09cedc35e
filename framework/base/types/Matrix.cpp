/*
 * Implements vector normalising and 3x3 matrix arithmetic: products, point and vector transforms,
 * left-multiplied translate, rotate and scale, and inversion through cofactors. Multiply builds
 * into a temporary before assigning, so out may alias either operand. Translate, Rotate and Scale
 * rely on that when they pass *this as both.
 */
#include "framework/base/types/Matrix.h"

#include <cmath>

namespace Lumo
{
Vector2 Vector2::Normalize() const
{
    float length = std::sqrt(mX * mX + mY * mY);
    if (length == 0.0f)
        return *this;
    return Vector2(mX / length, mY / length);
}

void Matrix3::LoadIdentity()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

void Matrix3::Multiply(Matrix3& out, const Matrix3& other) const
{
    Matrix3 result(false);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c];
    out = result;
}

Matrix3 Matrix3::operator*(const Matrix3& other) const
{
    Matrix3 out(false);
    Multiply(out, other);
    return out;
}

Vector2 Matrix3::TransformPoint(const Vector2& p) const
{
    // The third row is ignored: the point is taken as (x, y, 1), and nothing is divided by a w
    // term.
    return Vector2(m[0][0] * p.mX + m[0][1] * p.mY + m[0][2], m[1][0] * p.mX + m[1][1] * p.mY + m[1][2]);
}

Vector3 Matrix3::TransformVector3(const Vector3& v) const
{
    return Vector3(m[0][0] * v.mX + m[0][1] * v.mY + m[0][2] * v.mZ,
                   m[1][0] * v.mX + m[1][1] * v.mY + m[1][2] * v.mZ,
                   m[2][0] * v.mX + m[2][1] * v.mY + m[2][2] * v.mZ);
}

void Matrix3::Translate(float tx, float ty)
{
    Matrix3 t;
    t.m[0][2] = tx;
    t.m[1][2] = ty;
    // This computes t x this, so the translation acts after what the matrix already does. For
    // example, the identity translated by (2, 3) maps (1, 1) to (3, 4).
    t.Multiply(*this, *this);
}

void Matrix3::Rotate(float radians)
{
    Matrix3 r;
    float c = std::cos(radians);
    float s = std::sin(radians);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    r.Multiply(*this, *this);
}

void Matrix3::Scale(float sx, float sy)
{
    Matrix3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    s.Multiply(*this, *this);
}

float Matrix3::Cofactor(int row, int column) const
{
    // These pick the two remaining rows and columns in increasing order; for row 1, r0 = 0 and r1
    // = 2.
    int r0 = row == 0 ? 1 : 0;
    int r1 = row == 2 ? 1 : 2;
    int c0 = column == 0 ? 1 : 0;
    int c1 = column == 2 ? 1 : 2;
    return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
}

float Matrix3::Determinant() const
{
    // This expands along the first row, with the alternating sign applied here because Cofactor is
    // unsigned.
    return m[0][0] * Cofactor(0, 0) - m[0][1] * Cofactor(0, 1) + m[0][2] * Cofactor(0, 2);
}

void Matrix3::Inverse(Matrix3& out) const
{
    float det = Determinant();
    // The check also catches a plain scaling such as Scale(0.05, 0.05), whose determinant of
    // 0.0025 is under the threshold.
    if (std::fabs(det) < 0.01f)
    {
        out.LoadIdentity();
        return;
    }
    Matrix3 result(false);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // This is the adjugate: element (i, j) takes the cofactor of (j, i) from the
            // transposed position, signed by the checkerboard parity of i + j.
            float value = Cofactor(j, i) / det;
            result.m[i][j] = ((i + j) & 1) ? -value : value;
        }
    out = result;
}

Matrix3 Matrix3::Inverse() const
{
    Matrix3 out(false);
    Inverse(out);
    return out;
}
} // namespace Lumo
