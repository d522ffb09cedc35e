#pragma once

#include "animation/DistortionMeshDecorator.h"

namespace LumoAnimation
{
// A distortion mesh spread over a box of stretch_width x stretch_height instead of the cel's own
// size, so that a picture can be shown at any size and grown or shrunk by the box shader. The grid
// has 2 * granularity + 2 vertices each way, granularity 3..8; it always draws through its
// triangles.
class CBoxDMeshDecorator : public CDistortionMeshDecorator
{
public:
    static constexpr int kMinGranularity = 3;
    static constexpr int kMaxGranularity = 8;

    CBoxDMeshDecorator();
    CBoxDMeshDecorator(const CBoxDMeshDecorator& other);
    ~CBoxDMeshDecorator() override;

    void ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element) override;
    void WriteElement(Lumo::XMLWriter* writer) override;
    CSprite* Clone(bool deep) override;
    std::vector<Lumo::FPoint> GetCornerPolygon() override;
    void Draw(Lumo::Graphics* g, bool outline) override;
    void DrawChildren(Lumo::Graphics* g, bool outline) override;
    std::string GetDescription() override;
    void BuildMesh() override;

    virtual int GetGranularity();
    // Clamped to 3..8; a change resizes the grid.
    virtual void SetGranularity(int granularity);
    virtual float GetStretchHeight();
    // Refines the grid until it fits, then rebuilds; a size that is not finite stands for the cel.
    virtual void SetStretchHeight(float height);
    virtual float GetStretchWidth();
    virtual void SetStretchWidth(float width);
    // Whether the current grid suits the size; may lower the granularity as a side effect.
    virtual bool FitsStretchWidth(float width);
    virtual bool FitsStretchHeight(float height);

private:
    int mGranularity = kMinGranularity;
    float mStretchWidth = -1.0f;
    float mStretchHeight = -1.0f;

    bool Fits(float size, int celSize, int lines);
    // Refines the grid until the size fits it, stores the size and rebuilds.
    void Stretch(float size, bool (CBoxDMeshDecorator::*fits)(float), float& field);
    // The box size: the stretch when positive, else the cel's.
    float BoxWidth(const Lumo::Rect& cel) const;
    float BoxHeight(const Lumo::Rect& cel) const;
    Lumo::Rect CurrentCel();
};

// The first box mesh along the sprite's chain of decorators, or null.
CBoxDMeshDecorator* FindBoxMeshDecorator(CSprite* sprite);
// That decorator for the sprite and every sprite below it, in pre-order.
void CollectBoxMeshDecorators(CSprite* sprite, std::vector<CBoxDMeshDecorator*>& list);
} // namespace LumoAnimation
