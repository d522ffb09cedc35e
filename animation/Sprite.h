#pragma once

#include "animation/SpriteState.h"
#include "framework/base/types/Color.h"
#include "framework/base/types/Matrix.h"

#include <list>
#include <string>
#include <vector>

namespace Lumo
{
class Graphics;
class Image;
} // namespace Lumo

namespace LumoAnimation
{
class CSprite;

// One entry of a child list; an owned child is deleted with its parent.
struct SpriteChild
{
    CSprite* mSprite;
    bool mOwned;
};

// A node of a sprite tree: the state plus an ordered child list (drawing order) and a parent
// pointer. Every operation is virtual so that decorators, animations, meshes and text sprites
// can stand in the tree as sprites. A sprite's image is drawn centred on its local origin.
class CSprite : public CSpriteState
{
public:
    CSprite();
    // State and parent pointer only: the copy shares no children with the original.
    CSprite(const CSprite& other);
    CSprite& operator=(const CSprite&) = delete;
    // Deletes the owned children; unowned children that still name this sprite as their parent
    // lose that pointer.
    ~CSprite() override;

    void ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element) override;
    // A "Sprite" element with the state's attributes and every child inside it.
    void WriteElement(Lumo::XMLWriter* writer) override;

    virtual void AddChild(CSprite* sprite, bool owned);
    virtual void InsertChild(CSprite* sprite, int index, bool owned);
    // The detaching operations never delete; the caller takes the sprite over. A sprite taken out
    // of the list its parent pointer names loses that pointer.
    virtual CSprite* RemoveChildByName(const std::string& name);
    virtual CSprite* RemoveChildAt(int index);
    virtual CSprite* RemoveChild(CSprite* sprite);
    // The first entry holding oldSprite anywhere in the subtree gets newSprite; owned flags and
    // parent pointers stay as they are.
    virtual bool ReplaceChild(CSprite* oldSprite, CSprite* newSprite);
    virtual CSprite* ChildAtPoint(int x, int y, bool pixelExact);
    virtual int GetChildCount();
    virtual CSprite* GetChild(int index);
    virtual CSprite* GetParent();
    virtual void SetParent(CSprite* parent);
    // A new sprite of this sprite's state (and, when deep, owned clones of its children).
    virtual CSprite* Clone(bool deep);
    // The animatable fields: neither the name nor the image, its path or its attributes.
    virtual void CopyStateFrom(const CSpriteState* other);
    virtual bool IsPointInPolygon(double x, double y, const std::vector<Lumo::FPoint>& polygon);
    // The closed outline of cel 0 in world space; empty without an image.
    virtual std::vector<Lumo::FPoint> GetCornerPolygon();
    virtual void Draw(Lumo::Graphics* g, bool outline);
    virtual void DrawChildren(Lumo::Graphics* g, bool outline);
    virtual void DrawOutline(Lumo::Graphics* g, const Lumo::Color& color);
    virtual void SetName(const std::string& name);
    virtual std::string GetName();
    virtual void SetImage(const Lumo::SharedImageHandle& image);
    virtual Lumo::SharedImageHandle GetImage();
    virtual void SetPath(const std::string& path);
    virtual std::string GetPath();
    virtual void SetClipRect(int x, int y, int width, int height);
    // The own clip rectangle when active, else the whole screen.
    virtual Lumo::Rect GetClipRect();
    virtual void SetAlpha(int alpha);
    virtual int GetAlpha();
    virtual std::string GetText();
    virtual void SetText(const std::string& text);
    virtual int GetTextAlign();
    virtual void SetTextAlign(int align);
    virtual int GetAnimCel();
    virtual void SetAnimCel(int cel);
    virtual void SetRotationRadians(float radians);
    virtual void SetRotationDegrees(float degrees);
    virtual float GetRotationRadians();
    virtual float GetRotationDegrees();
    virtual Lumo::FPoint GetRotationCenter();
    virtual void SetRotationCenter(double x, double y);
    virtual Lumo::Matrix3 GetWorldTransform();
    virtual Lumo::Color GetWorldColor();
    virtual Lumo::Rect GetEffectiveClipRect();
    virtual int GetWorldHighlight();
    virtual bool GetClipChildren();
    virtual void SetClipChildren(bool clip);
    virtual void SetPosition(double x, double y, bool world);
    virtual Lumo::FPoint GetPosition(bool world);
    virtual float GetScaleX();
    virtual float GetScaleY();
    virtual void SetScaleX(float scale);
    virtual void SetScaleY(float scale);
    virtual bool GetMirrorX();
    virtual bool GetMirrorY();
    virtual void SetMirrorX(bool mirror);
    virtual void SetMirrorY(bool mirror);
    virtual int GetShade();
    virtual void SetShade(int shade);
    virtual int GetRShade();
    virtual void SetRShade(int shade);
    virtual int GetGShade();
    virtual void SetGShade(int shade);
    virtual int GetBShade();
    virtual void SetBShade(int shade);
    virtual int GetHighlight();
    virtual void SetHighlight(int highlight);
    virtual void SetAdditive(bool additive);
    virtual bool GetAdditive();
    virtual void ToggleAdditive();
    virtual bool IsVisible();
    virtual void SetVisible(bool visible);
    // A pixel position in the whole image (not the cel) for pixel tests.
    virtual Lumo::Point WorldToLocal(int x, int y);
    virtual Lumo::Point LocalToWorld(int x, int y);
    virtual Lumo::FPoint WorldToLocalD(double x, double y);
    virtual Lumo::FPoint LocalToWorldD(double x, double y);
    virtual bool HitTest(int x, int y);
    virtual bool HitTestPixels(int x, int y);
    virtual void Update(float elapsed);

protected:
    std::vector<SpriteChild> mChildren;
    CSprite* mParent = nullptr;

    // Adds owned clones of the children to a fresh clone when deep.
    void CloneChildrenInto(CSprite* clone, bool deep);
    void WriteSpriteElement(Lumo::XMLWriter* writer, const char* elementName);
    // Draws the image through the world transform, and the highlight pass over it.
    void DrawImage(Lumo::Graphics* g);
    // Saves the state, then narrows the clip and sets the mode and the tint of this sprite.
    void PushDrawState(Lumo::Graphics* g);
    // Saves the state and sets up the additive highlight pass; false, saving nothing, without
    // a highlight.
    bool PushHighlightState(Lumo::Graphics* g);
    // The state's own local matrix: scale, rotation about the centre, translation.
    Lumo::Matrix3 GetLocalTransform() const;
    bool HasColorFactors() const;

private:
    // Takes the entry out of the list and clears the sprite's parent when it names this sprite.
    CSprite* DetachAt(size_t index);
};

// Deletes the object through its virtual destructor; null is ignored.
template <typename T>
void DeleteViaVirtualDestructor(T* object)
{
    delete object;
}

// The cel's rectangle, empty for a cel outside the image's grid, so that neither a damaged cel
// number nor a damaged grid reaches the image's own arithmetic.
Lumo::Rect SpriteCelRect(const Lumo::Image* image, int cel);

// Walks depth-first, pre-order; names compare without letter case.
CSprite* FindSprite(CSprite* root, const std::string& name);
void FindAllSprites(CSprite* root, const std::string& name, std::list<CSprite*>& list);
CSprite* FindParentSprite(CSprite* root, CSprite* sprite);
// The innermost sprite of a chain of decorators.
CSprite* GetUndecoratedSprite(CSprite* sprite);
} // namespace LumoAnimation
