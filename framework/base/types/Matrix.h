#pragma once

namespace Lumo
{
class Vector2
{
public:
    float mX = 0.0f;
    float mY = 0.0f;

    Vector2() = default;
    Vector2(float x, float y) : mX(x), mY(y) {}

    // A zero-length vector comes back unchanged.
    Vector2 Normalize() const;
};

class Vector3
{
public:
    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;

    Vector3() = default;
    Vector3(float x, float y, float z) : mX(x), mY(y), mZ(z) {}
};

// 3x3 float matrix in row order. Points are column vectors: (x, y) maps to
// (m00 x + m01 y + m02, m10 x + m11 y + m12). Translate, Rotate and Scale each apply after
// everything already in the matrix (they multiply from the left).
class Matrix3
{
public:
    float m[3][3];

    Matrix3() { LoadIdentity(); }
    // Identity when true; elements left unset when false.
    explicit Matrix3(bool identity)
    {
        if (identity)
            LoadIdentity();
    }

    void LoadIdentity();
    // out = this x other.
    void Multiply(Matrix3& out, const Matrix3& other) const;
    Matrix3 operator*(const Matrix3& other) const;
    void Assign(const Matrix3& other) { *this = other; }
    Matrix3& Self() { return *this; }

    Vector2 TransformPoint(const Vector2& p) const;
    Vector2 TransformPoint(float x, float y) const { return TransformPoint(Vector2(x, y)); }
    Vector3 TransformVector3(const Vector3& v) const;

    void Translate(float tx, float ty);
    // A point (x, y) turns into (x cos a + y sin a, -x sin a + y cos a).
    void Rotate(float radians);
    void Scale(float sx, float sy);

    // Determinant of the 2x2 minor without that row and column, unsigned.
    float Cofactor(int row, int column) const;
    float Determinant() const;
    // A nearly singular matrix (|det| < 0.01) inverts to the identity.
    void Inverse(Matrix3& out) const;
    Matrix3 Inverse() const;
};
} // namespace Lumo
