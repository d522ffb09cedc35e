#pragma once

#include "animation/Sprite.h"

#include <string>
#include <vector>

namespace LumoAnimation
{
// Stands in the tree in place of the decorated sprite and passes every sprite operation on to
// it, so that a subclass can change a few (drawing through a mesh, playing key frames) while the
// decorated subtree keeps its own state. Its own state and child list play no part. Without a
// decorated sprite it is inert: mutators do nothing and queries answer a sprite's defaults.
class CSpriteDecorator : public CSprite
{
public:
    explicit CSpriteDecorator(CSprite* decorated = nullptr, bool owned = true);
    CSpriteDecorator(const CSpriteDecorator&) = delete;
    ~CSpriteDecorator() override;

    void Assign(const CSpriteState& other) override;
    Lumo::Rect ParseRect(const std::string& text) override;
    Lumo::FPoint ParsePoint(const std::string& text) override;
    std::string FormatPoint(double x, double y) override;
    std::string FormatRect(int x, int y, int width, int height) override;
    // Without a decorated sprite the element's first child element (the last, when there are
    // several) becomes the decorated sprite.
    void ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element) override;
    void WriteElement(Lumo::XMLWriter* writer) override;
    void LoadImageFromAttributes(Lumo::XMLItem* element) override;
    void WriteImageAttributes(Lumo::XMLWriter* writer) override;
    void ApplyAlphaImage(const std::string& fileName, Lumo::MemoryImage* image) override;
    void ApplyAlphaGrid(const std::string& fileName, Lumo::MemoryImage* image) override;

    void AddChild(CSprite* sprite, bool owned) override;
    void InsertChild(CSprite* sprite, int index, bool owned) override;
    CSprite* RemoveChildByName(const std::string& name) override;
    CSprite* RemoveChildAt(int index) override;
    CSprite* RemoveChild(CSprite* sprite) override;
    bool ReplaceChild(CSprite* oldSprite, CSprite* newSprite) override;
    CSprite* ChildAtPoint(int x, int y, bool pixelExact) override;
    int GetChildCount() override;
    CSprite* GetChild(int index) override;
    CSprite* GetParent() override;
    void SetParent(CSprite* parent) override;
    // Always a CSpriteDecorator owning a clone of the decorated sprite.
    CSprite* Clone(bool deep) override;
    void CopyStateFrom(const CSpriteState* other) override;
    std::vector<Lumo::FPoint> GetCornerPolygon() override;
    void Draw(Lumo::Graphics* g, bool outline) override;
    void DrawChildren(Lumo::Graphics* g, bool outline) override;
    void DrawOutline(Lumo::Graphics* g, const Lumo::Color& color) override;
    void SetName(const std::string& name) override;
    std::string GetName() override;
    void SetImage(const Lumo::SharedImageHandle& image) override;
    Lumo::SharedImageHandle GetImage() override;
    void SetPath(const std::string& path) override;
    std::string GetPath() override;
    void SetClipRect(int x, int y, int width, int height) override;
    Lumo::Rect GetClipRect() override;
    void SetAlpha(int alpha) override;
    int GetAlpha() override;
    std::string GetText() override;
    void SetText(const std::string& text) override;
    int GetTextAlign() override;
    void SetTextAlign(int align) override;
    int GetAnimCel() override;
    void SetAnimCel(int cel) override;
    void SetRotationRadians(float radians) override;
    void SetRotationDegrees(float degrees) override;
    float GetRotationRadians() override;
    float GetRotationDegrees() override;
    Lumo::FPoint GetRotationCenter() override;
    void SetRotationCenter(double x, double y) override;
    Lumo::Matrix3 GetWorldTransform() override;
    Lumo::Color GetWorldColor() override;
    Lumo::Rect GetEffectiveClipRect() override;
    int GetWorldHighlight() override;
    bool GetClipChildren() override;
    void SetClipChildren(bool clip) override;
    void SetPosition(double x, double y, bool world) override;
    Lumo::FPoint GetPosition(bool world) override;
    float GetScaleX() override;
    float GetScaleY() override;
    void SetScaleX(float scale) override;
    void SetScaleY(float scale) override;
    bool GetMirrorX() override;
    bool GetMirrorY() override;
    void SetMirrorX(bool mirror) override;
    void SetMirrorY(bool mirror) override;
    int GetShade() override;
    void SetShade(int shade) override;
    int GetRShade() override;
    void SetRShade(int shade) override;
    int GetGShade() override;
    void SetGShade(int shade) override;
    int GetBShade() override;
    void SetBShade(int shade) override;
    int GetHighlight() override;
    void SetHighlight(int highlight) override;
    void SetAdditive(bool additive) override;
    bool GetAdditive() override;
    void ToggleAdditive() override;
    bool IsVisible() override;
    void SetVisible(bool visible) override;
    Lumo::Point WorldToLocal(int x, int y) override;
    Lumo::Point LocalToWorld(int x, int y) override;
    Lumo::FPoint WorldToLocalD(double x, double y) override;
    Lumo::FPoint LocalToWorldD(double x, double y) override;
    bool HitTest(int x, int y) override;
    bool HitTestPixels(int x, int y) override;
    void Update(float elapsed) override;

    // The previous decorated sprite is neither deleted nor released.
    virtual void SetDecorated(CSprite* sprite, bool owned);
    // Hands the decorated sprite back; the owned flag stays.
    virtual CSprite* ReleaseDecorated();
    virtual std::string GetDescription();
    virtual CSprite* GetDecorated();

protected:
    CSprite* mDecorated = nullptr;
    bool mOwned = true;
};

// A decorator that notes every change made through it: each mutator marks it (and the mark-dirty
// decorators below it) dirty before or after passing the change on. Key-frame recording and the
// mesh decorators read the flag; this class never clears it.
class CSpriteMarkDirtyDecorator : public CSpriteDecorator
{
public:
    explicit CSpriteMarkDirtyDecorator(CSprite* decorated = nullptr, bool owned = true);
    CSpriteMarkDirtyDecorator(const CSpriteMarkDirtyDecorator& other);

    void Assign(const CSpriteState& other) override;
    void ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element) override;
    void AddChild(CSprite* sprite, bool owned) override;
    void InsertChild(CSprite* sprite, int index, bool owned) override;
    CSprite* RemoveChildByName(const std::string& name) override;
    CSprite* RemoveChildAt(int index) override;
    CSprite* RemoveChild(CSprite* sprite) override;
    CSprite* Clone(bool deep) override;
    void CopyStateFrom(const CSpriteState* other) override;
    void SetName(const std::string& name) override;
    void SetImage(const Lumo::SharedImageHandle& image) override;
    void SetPath(const std::string& path) override;
    void SetClipRect(int x, int y, int width, int height) override;
    void SetAlpha(int alpha) override;
    void SetText(const std::string& text) override;
    void SetTextAlign(int align) override;
    void SetAnimCel(int cel) override;
    void SetRotationRadians(float radians) override;
    void SetRotationDegrees(float degrees) override;
    void SetRotationCenter(double x, double y) override;
    void SetClipChildren(bool clip) override;
    void SetPosition(double x, double y, bool world) override;
    void SetScaleX(float scale) override;
    void SetScaleY(float scale) override;
    void SetMirrorX(bool mirror) override;
    void SetMirrorY(bool mirror) override;
    void SetShade(int shade) override;
    void SetRShade(int shade) override;
    void SetGShade(int shade) override;
    void SetBShade(int shade) override;
    void SetHighlight(int highlight) override;
    void SetAdditive(bool additive) override;
    void ToggleAdditive() override;
    void SetVisible(bool visible) override;
    std::string GetDescription() override;

    // Marks this decorator and every mark-dirty decorator in the decorated subtree, each once.
    virtual void MarkDirty();
    virtual bool IsDirty();

protected:
    bool mDirty = true;

    // A copy by T's copy constructor owning a clone of the decorated sprite, marked dirty.
    template <typename T>
    static CSprite* CloneDecorator(T& self, bool deep)
    {
        auto* clone = new T(self);
        if (CSprite* decorated = self.GetDecorated())
            clone->SetDecorated(decorated->Clone(deep), true);
        clone->MarkDirty();
        return clone;
    }
    // The mark-dirty decorators of the decorated subtree at the last mark; not owned.
    std::vector<CSpriteMarkDirtyDecorator*> mNested;

private:
    // Sets the flag and collects the nested list, without marking the nested ones.
    void MarkSelf();
};

// The first decorator of class T (or a subclass) along the sprite's chain of decorators, or null.
template <typename T>
T* FindDecoratorOfClass(CSprite* sprite)
{
    while (auto* decorator = dynamic_cast<CSpriteDecorator*>(sprite))
    {
        if (auto* found = dynamic_cast<T*>(decorator))
            return found;
        sprite = decorator->GetDecorated();
    }
    return nullptr;
}

// That decorator for the sprite and for every sprite below it, in pre-order.
template <typename T>
void CollectDecoratorsOfClass(CSprite* sprite, std::vector<T*>& list)
{
    if (sprite == nullptr)
        return;
    if (T* found = FindDecoratorOfClass<T>(sprite))
        list.push_back(found);
    const int count = sprite->GetChildCount();
    for (int i = 0; i < count; ++i)
        CollectDecoratorsOfClass(sprite->GetChild(i), list);
}

// The first mark-dirty decorator along the sprite's chain of decorators, or null.
CSpriteMarkDirtyDecorator* FindMarkDirtyDecorator(CSprite* sprite);
// That decorator for the sprite and for every sprite below it, in pre-order.
void CollectMarkDirtyDecorators(CSprite* sprite, std::vector<CSpriteMarkDirtyDecorator*>& list);
} // namespace LumoAnimation
