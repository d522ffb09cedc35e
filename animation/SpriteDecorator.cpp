/*
 * Wraps one sprite so that a decorator can stand in a sprite tree in its place: nearly every
 * sprite operation is passed on to the decorated sprite, and with nothing decorated the getters
 * return fixed defaults and the setters do nothing. A decorator deletes its decorated sprite on
 * destruction only when it was handed over as owned; loading from XML builds the decorated sprite
 * from the element's child. CSpriteMarkDirtyDecorator sets a dirty flag on every change it passes
 * on, and also marks every mark-dirty decorator it finds inside the decorated subtree. The
 * forwarding methods never read the decorator's own inherited state or child list; the decorated
 * sprite holds the real state.
 */
#include "animation/SpriteDecorator.h"

#include "animation/SpriteFactory.h"
#include "framework/base/xml/XMLParser.h"

#include <exception>

namespace LumoAnimation
{
namespace
{
// Reported as the world colour when nothing is decorated, in line with the 255 defaults of the
// alpha and shade getters below.
const Lumo::Color kUntinted(255, 255, 255, 255);
} // namespace

CSpriteDecorator::CSpriteDecorator(CSprite* decorated, bool owned) : mDecorated(decorated), mOwned(owned) {}

CSpriteDecorator::~CSpriteDecorator()
{
    // A decorator built over a borrowed sprite (owned false) leaves it alive; the pointer is
    // cleared either way.
    if (mOwned && mDecorated != nullptr)
        DeleteViaVirtualDestructor(mDecorated);
    mDecorated = nullptr;
}

// Replaces the pointer without deleting the previous sprite, so a caller swapping in a new sprite
// must delete or take over the old one first, as ReadAttributes does.
void CSpriteDecorator::SetDecorated(CSprite* sprite, bool owned)
{
    mDecorated = sprite;
    mOwned = owned;
}

// Hands the sprite to the caller without deleting it; mOwned keeps its value, which is harmless
// because the destructor skips a null pointer and SetDecorated sets the flag anew.
CSprite* CSpriteDecorator::ReleaseDecorated()
{
    CSprite* sprite = mDecorated;
    mDecorated = nullptr;
    return sprite;
}

std::string CSpriteDecorator::GetDescription() { return "Passthrough Decorator (default)"; }

CSprite* CSpriteDecorator::GetDecorated() { return mDecorated; }

// The state goes to the decorated sprite, not into the decorator's own inherited state.
void CSpriteDecorator::Assign(const CSpriteState& other)
{
    if (mDecorated)
        mDecorated->Assign(other);
}

Lumo::Rect CSpriteDecorator::ParseRect(const std::string& text)
{
    // The decorated sprite's parsing and formatting win so that text written through the decorator
    // reads back the same way; CSprite's own versions serve only when nothing is decorated.
    return mDecorated ? mDecorated->ParseRect(text) : CSprite::ParseRect(text);
}

Lumo::FPoint CSpriteDecorator::ParsePoint(const std::string& text)
{
    return mDecorated ? mDecorated->ParsePoint(text) : CSprite::ParsePoint(text);
}

std::string CSpriteDecorator::FormatPoint(double x, double y)
{
    return mDecorated ? mDecorated->FormatPoint(x, y) : CSprite::FormatPoint(x, y);
}

std::string CSpriteDecorator::FormatRect(int x, int y, int width, int height)
{
    return mDecorated ? mDecorated->FormatRect(x, y, width, height) : CSprite::FormatRect(x, y, width, height);
}

// The decorator element's own attributes mean nothing; its child element is the decorated
// sprite. A later child replaces an earlier one, which is deleted.
void CSpriteDecorator::ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    // A decorator that already wraps a sprite reads the element as that sprite's attributes, so
    // loading twice does not replace the wrapped sprite.
    if (mDecorated)
    {
        mDecorated->ReadAttributes(parser, element);
        return;
    }
    if (parser == nullptr || element == nullptr)
        return;
    // CreateSprite picks the sprite class from each child element's value; an element it does not
    // know gives null and is skipped, leaving the earlier sprite in place.
    ReadChildElements(parser, element->mValue, [this, parser](Lumo::XMLItem& item) {
        CSprite* sprite = CreateSprite(item.mValue);
        if (sprite == nullptr)
            return;
        // Every sprite set here is owned, so with a null start this deletes only a sprite made by
        // an earlier child element of the same element.
        if (mOwned && mDecorated != nullptr)
            DeleteViaVirtualDestructor(mDecorated);
        SetDecorated(sprite, true);
        // The sprite is installed before it reads its own attributes, so it already belongs to
        // this decorator while its own children load.
        sprite->ReadAttributes(parser, &item);
    });
}

// No element of its own is written: the output holds only the decorated sprite, which
// ReadAttributes later reads back as the child element.
void CSpriteDecorator::WriteElement(Lumo::XMLWriter* writer)
{
    if (mDecorated)
        mDecorated->WriteElement(writer);
}

void CSpriteDecorator::LoadImageFromAttributes(Lumo::XMLItem* element)
{
    if (mDecorated)
        mDecorated->LoadImageFromAttributes(element);
}

void CSpriteDecorator::WriteImageAttributes(Lumo::XMLWriter* writer)
{
    if (mDecorated)
        mDecorated->WriteImageAttributes(writer);
}

void CSpriteDecorator::ApplyAlphaImage(const std::string& fileName, Lumo::MemoryImage* image)
{
    if (mDecorated)
        mDecorated->ApplyAlphaImage(fileName, image);
}

void CSpriteDecorator::ApplyAlphaGrid(const std::string& fileName, Lumo::MemoryImage* image)
{
    if (mDecorated)
        mDecorated->ApplyAlphaGrid(fileName, image);
}

void CSpriteDecorator::AddChild(CSprite* sprite, bool owned)
{
    if (mDecorated)
        mDecorated->AddChild(sprite, owned);
}

void CSpriteDecorator::InsertChild(CSprite* sprite, int index, bool owned)
{
    if (mDecorated)
        mDecorated->InsertChild(sprite, index, owned);
}

CSprite* CSpriteDecorator::RemoveChildByName(const std::string& name)
{
    return mDecorated ? mDecorated->RemoveChildByName(name) : nullptr;
}

CSprite* CSpriteDecorator::RemoveChildAt(int index) { return mDecorated ? mDecorated->RemoveChildAt(index) : nullptr; }

// With nothing decorated the argument comes back unchanged rather than null, unlike the other two
// removal methods.
CSprite* CSpriteDecorator::RemoveChild(CSprite* sprite) { return mDecorated ? mDecorated->RemoveChild(sprite) : sprite; }

bool CSpriteDecorator::ReplaceChild(CSprite* oldSprite, CSprite* newSprite)
{
    return mDecorated ? mDecorated->ReplaceChild(oldSprite, newSprite) : false;
}

CSprite* CSpriteDecorator::ChildAtPoint(int x, int y, bool pixelExact)
{
    return mDecorated ? mDecorated->ChildAtPoint(x, y, pixelExact) : nullptr;
}

int CSpriteDecorator::GetChildCount() { return mDecorated ? mDecorated->GetChildCount() : 0; }
CSprite* CSpriteDecorator::GetChild(int index) { return mDecorated ? mDecorated->GetChild(index) : nullptr; }
// The parent is the decorated sprite's; the decorator's own inherited parent pointer is neither
// read nor set here.
CSprite* CSpriteDecorator::GetParent() { return mDecorated ? mDecorated->GetParent() : nullptr; }

void CSpriteDecorator::SetParent(CSprite* parent)
{
    if (mDecorated)
        mDecorated->SetParent(parent);
}

// The clone is always a plain CSpriteDecorator owning its decorated sprite, so a subclass must
// override Clone to keep its own type; with nothing decorated the clone is an empty decorator.
CSprite* CSpriteDecorator::Clone(bool deep)
{
    auto* clone = new CSpriteDecorator(nullptr, true);
    // The deep flag goes down to the decorated sprite, which decides whether its children are
    // cloned too.
    if (mDecorated)
        clone->SetDecorated(mDecorated->Clone(deep), true);
    return clone;
}

void CSpriteDecorator::CopyStateFrom(const CSpriteState* other)
{
    if (mDecorated)
        mDecorated->CopyStateFrom(other);
}

std::vector<Lumo::FPoint> CSpriteDecorator::GetCornerPolygon()
{
    return mDecorated ? mDecorated->GetCornerPolygon() : std::vector<Lumo::FPoint>();
}

void CSpriteDecorator::Draw(Lumo::Graphics* g, bool outline)
{
    if (mDecorated)
        mDecorated->Draw(g, outline);
}

void CSpriteDecorator::DrawChildren(Lumo::Graphics* g, bool outline)
{
    if (mDecorated)
        mDecorated->DrawChildren(g, outline);
}

void CSpriteDecorator::DrawOutline(Lumo::Graphics* g, const Lumo::Color& color)
{
    if (mDecorated)
        mDecorated->DrawOutline(g, color);
}

void CSpriteDecorator::SetName(const std::string& name)
{
    if (mDecorated)
        mDecorated->SetName(name);
}

std::string CSpriteDecorator::GetName() { return mDecorated ? mDecorated->GetName() : std::string(); }

void CSpriteDecorator::SetImage(const Lumo::SharedImageHandle& image)
{
    if (mDecorated)
        mDecorated->SetImage(image);
}

Lumo::SharedImageHandle CSpriteDecorator::GetImage()
{
    return mDecorated ? mDecorated->GetImage() : Lumo::SharedImageHandle();
}

void CSpriteDecorator::SetPath(const std::string& path)
{
    if (mDecorated)
        mDecorated->SetPath(path);
}

std::string CSpriteDecorator::GetPath() { return mDecorated ? mDecorated->GetPath() : std::string(); }

void CSpriteDecorator::SetClipRect(int x, int y, int width, int height)
{
    if (mDecorated)
        mDecorated->SetClipRect(x, y, width, height);
}

// With nothing decorated this is a default Rect, not the whole screen that CSprite reports without
// an active clip.
Lumo::Rect CSpriteDecorator::GetClipRect() { return mDecorated ? mDecorated->GetClipRect() : Lumo::Rect(); }

void CSpriteDecorator::SetAlpha(int alpha)
{
    if (mDecorated)
        mDecorated->SetAlpha(alpha);
}

int CSpriteDecorator::GetAlpha() { return mDecorated ? mDecorated->GetAlpha() : 255; }
std::string CSpriteDecorator::GetText() { return mDecorated ? mDecorated->GetText() : std::string(); }

void CSpriteDecorator::SetText(const std::string& text)
{
    if (mDecorated)
        mDecorated->SetText(text);
}

// -1 stands for no alignment when there is no text sprite to ask.
int CSpriteDecorator::GetTextAlign() { return mDecorated ? mDecorated->GetTextAlign() : -1; }

void CSpriteDecorator::SetTextAlign(int align)
{
    if (mDecorated)
        mDecorated->SetTextAlign(align);
}

int CSpriteDecorator::GetAnimCel() { return mDecorated ? mDecorated->GetAnimCel() : 0; }

void CSpriteDecorator::SetAnimCel(int cel)
{
    if (mDecorated)
        mDecorated->SetAnimCel(cel);
}

void CSpriteDecorator::SetRotationRadians(float radians)
{
    if (mDecorated)
        mDecorated->SetRotationRadians(radians);
}

void CSpriteDecorator::SetRotationDegrees(float degrees)
{
    if (mDecorated)
        mDecorated->SetRotationDegrees(degrees);
}

float CSpriteDecorator::GetRotationRadians() { return mDecorated ? mDecorated->GetRotationRadians() : 0.0f; }
float CSpriteDecorator::GetRotationDegrees() { return mDecorated ? mDecorated->GetRotationDegrees() : 0.0f; }

Lumo::FPoint CSpriteDecorator::GetRotationCenter()
{
    return mDecorated ? mDecorated->GetRotationCenter() : Lumo::FPoint();
}

void CSpriteDecorator::SetRotationCenter(double x, double y)
{
    if (mDecorated)
        mDecorated->SetRotationCenter(x, y);
}

Lumo::Matrix3 CSpriteDecorator::GetWorldTransform()
{
    return mDecorated ? mDecorated->GetWorldTransform() : Lumo::Matrix3();
}

Lumo::Color CSpriteDecorator::GetWorldColor() { return mDecorated ? mDecorated->GetWorldColor() : kUntinted; }

Lumo::Rect CSpriteDecorator::GetEffectiveClipRect()
{
    return mDecorated ? mDecorated->GetEffectiveClipRect() : Lumo::Rect();
}

int CSpriteDecorator::GetWorldHighlight() { return mDecorated ? mDecorated->GetWorldHighlight() : 0; }
bool CSpriteDecorator::GetClipChildren() { return mDecorated ? mDecorated->GetClipChildren() : false; }

void CSpriteDecorator::SetClipChildren(bool clip)
{
    if (mDecorated)
        mDecorated->SetClipChildren(clip);
}

void CSpriteDecorator::SetPosition(double x, double y, bool world)
{
    if (mDecorated)
        mDecorated->SetPosition(x, y, world);
}

Lumo::FPoint CSpriteDecorator::GetPosition(bool world)
{
    return mDecorated ? mDecorated->GetPosition(world) : Lumo::FPoint();
}

float CSpriteDecorator::GetScaleX() { return mDecorated ? mDecorated->GetScaleX() : 1.0f; }
float CSpriteDecorator::GetScaleY() { return mDecorated ? mDecorated->GetScaleY() : 1.0f; }

void CSpriteDecorator::SetScaleX(float scale)
{
    if (mDecorated)
        mDecorated->SetScaleX(scale);
}

void CSpriteDecorator::SetScaleY(float scale)
{
    if (mDecorated)
        mDecorated->SetScaleY(scale);
}

bool CSpriteDecorator::GetMirrorX() { return mDecorated ? mDecorated->GetMirrorX() : false; }
bool CSpriteDecorator::GetMirrorY() { return mDecorated ? mDecorated->GetMirrorY() : false; }

void CSpriteDecorator::SetMirrorX(bool mirror)
{
    if (mDecorated)
        mDecorated->SetMirrorX(mirror);
}

void CSpriteDecorator::SetMirrorY(bool mirror)
{
    if (mDecorated)
        mDecorated->SetMirrorY(mirror);
}

int CSpriteDecorator::GetShade() { return mDecorated ? mDecorated->GetShade() : 255; }

void CSpriteDecorator::SetShade(int shade)
{
    if (mDecorated)
        mDecorated->SetShade(shade);
}

int CSpriteDecorator::GetRShade() { return mDecorated ? mDecorated->GetRShade() : 255; }

void CSpriteDecorator::SetRShade(int shade)
{
    if (mDecorated)
        mDecorated->SetRShade(shade);
}

int CSpriteDecorator::GetGShade() { return mDecorated ? mDecorated->GetGShade() : 255; }

void CSpriteDecorator::SetGShade(int shade)
{
    if (mDecorated)
        mDecorated->SetGShade(shade);
}

int CSpriteDecorator::GetBShade() { return mDecorated ? mDecorated->GetBShade() : 255; }

void CSpriteDecorator::SetBShade(int shade)
{
    if (mDecorated)
        mDecorated->SetBShade(shade);
}

int CSpriteDecorator::GetHighlight() { return mDecorated ? mDecorated->GetHighlight() : 0; }

void CSpriteDecorator::SetHighlight(int highlight)
{
    if (mDecorated)
        mDecorated->SetHighlight(highlight);
}

void CSpriteDecorator::SetAdditive(bool additive)
{
    if (mDecorated)
        mDecorated->SetAdditive(additive);
}

bool CSpriteDecorator::GetAdditive() { return mDecorated ? mDecorated->GetAdditive() : false; }

void CSpriteDecorator::ToggleAdditive()
{
    if (mDecorated)
        mDecorated->ToggleAdditive();
}

// An empty decorator counts as visible but, by HitTest and HitTestPixels below, is never hit and
// draws nothing.
bool CSpriteDecorator::IsVisible() { return mDecorated ? mDecorated->IsVisible() : true; }

void CSpriteDecorator::SetVisible(bool visible)
{
    if (mDecorated)
        mDecorated->SetVisible(visible);
}

Lumo::Point CSpriteDecorator::WorldToLocal(int x, int y)
{
    // Without a decorated sprite the coordinate conversions are the identity: for example (10, 20)
    // comes back as (10, 20).
    return mDecorated ? mDecorated->WorldToLocal(x, y) : Lumo::Point(x, y);
}

Lumo::Point CSpriteDecorator::LocalToWorld(int x, int y)
{
    return mDecorated ? mDecorated->LocalToWorld(x, y) : Lumo::Point(x, y);
}

Lumo::FPoint CSpriteDecorator::WorldToLocalD(double x, double y)
{
    return mDecorated ? mDecorated->WorldToLocalD(x, y) : Lumo::FPoint(x, y);
}

Lumo::FPoint CSpriteDecorator::LocalToWorldD(double x, double y)
{
    return mDecorated ? mDecorated->LocalToWorldD(x, y) : Lumo::FPoint(x, y);
}

bool CSpriteDecorator::HitTest(int x, int y) { return mDecorated ? mDecorated->HitTest(x, y) : false; }
bool CSpriteDecorator::HitTestPixels(int x, int y) { return mDecorated ? mDecorated->HitTestPixels(x, y) : false; }

void CSpriteDecorator::Update(float elapsed)
{
    if (mDecorated)
        mDecorated->Update(elapsed);
}

CSpriteMarkDirtyDecorator::CSpriteMarkDirtyDecorator(CSprite* decorated, bool owned)
    : CSpriteDecorator(decorated, owned)
{
}

// The copy decorates nothing yet: Clone gives it its own decorated sprite.
CSpriteMarkDirtyDecorator::CSpriteMarkDirtyDecorator(const CSpriteMarkDirtyDecorator& other)
    : CSpriteDecorator(nullptr, true), mDirty(other.mDirty), mNested(other.mNested)
{
    // Copies the inherited sprite state after the base is built empty, so the copy carries the
    // original's state fields but no decorated sprite and no children.
    CSpriteState::operator=(other);
}

std::string CSpriteMarkDirtyDecorator::GetDescription() { return "MarkDirty On 'Set' Decorator"; }

bool CSpriteMarkDirtyDecorator::IsDirty() { return mDirty; }

// Marks only this decorator and rebuilds the list of mark-dirty decorators below it from the
// current subtree, so the list follows children added or removed since the last mark.
void CSpriteMarkDirtyDecorator::MarkSelf()
{
    mDirty = true;
    mNested.clear();
    if (mDecorated == nullptr)
        return;
    try
    {
        // If the walk throws, the partial list is thrown away and the walk is tried once more; a
        // second failure leaves the list empty, so this decorator is still marked but none below
        // it.
        CollectMarkDirtyDecorators(mDecorated, mNested);
    }
    catch (const std::exception&)
    {
        mNested.clear();
        try
        {
            CollectMarkDirtyDecorators(mDecorated, mNested);
        }
        catch (const std::exception&)
        {
            mNested.clear();
        }
    }
}

// The collected list already holds every mark-dirty decorator of the subtree, the deeper ones
// included, so each is marked here once rather than once more by every decorator above it.
void CSpriteMarkDirtyDecorator::MarkDirty()
{
    MarkSelf();
    // Each nested MarkSelf also rebuilds that decorator's own list from its subtree, so one
    // MarkDirty walks every nested subtree once more.
    for (CSpriteMarkDirtyDecorator* nested : mNested)
        nested->MarkSelf();
}

CSprite* CSpriteMarkDirtyDecorator::Clone(bool deep) { return CloneDecorator(*this, deep); }

void CSpriteMarkDirtyDecorator::ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    // Marked after reading, since only then does the decorated sprite built from the element exist
    // for the walk to find.
    CSpriteDecorator::ReadAttributes(parser, element);
    MarkDirty();
}

void CSpriteMarkDirtyDecorator::AddChild(CSprite* sprite, bool owned)
{
    // Child changes mark after the change, so the walk already sees an added child's mark-dirty
    // decorators and no longer reaches those of a removed child.
    CSpriteDecorator::AddChild(sprite, owned);
    MarkDirty();
}

void CSpriteMarkDirtyDecorator::InsertChild(CSprite* sprite, int index, bool owned)
{
    CSpriteDecorator::InsertChild(sprite, index, owned);
    MarkDirty();
}

CSprite* CSpriteMarkDirtyDecorator::RemoveChildByName(const std::string& name)
{
    // Marks even when nothing matched and null comes back.
    CSprite* removed = CSpriteDecorator::RemoveChildByName(name);
    MarkDirty();
    return removed;
}

CSprite* CSpriteMarkDirtyDecorator::RemoveChildAt(int index)
{
    CSprite* removed = CSpriteDecorator::RemoveChildAt(index);
    MarkDirty();
    return removed;
}

CSprite* CSpriteMarkDirtyDecorator::RemoveChild(CSprite* sprite)
{
    CSprite* removed = CSpriteDecorator::RemoveChild(sprite);
    MarkDirty();
    return removed;
}

void CSpriteMarkDirtyDecorator::SetClipChildren(bool clip)
{
    CSpriteDecorator::SetClipChildren(clip);
    MarkDirty();
}

void CSpriteMarkDirtyDecorator::Assign(const CSpriteState& other)
{
    // State changes mark before passing the change on; the flag is set whether or not anything is
    // decorated.
    MarkDirty();
    CSpriteDecorator::Assign(other);
}

void CSpriteMarkDirtyDecorator::CopyStateFrom(const CSpriteState* other)
{
    MarkDirty();
    CSpriteDecorator::CopyStateFrom(other);
}

void CSpriteMarkDirtyDecorator::SetName(const std::string& name)
{
    MarkDirty();
    CSpriteDecorator::SetName(name);
}

void CSpriteMarkDirtyDecorator::SetImage(const Lumo::SharedImageHandle& image)
{
    MarkDirty();
    CSpriteDecorator::SetImage(image);
}

void CSpriteMarkDirtyDecorator::SetPath(const std::string& path)
{
    MarkDirty();
    CSpriteDecorator::SetPath(path);
}

void CSpriteMarkDirtyDecorator::SetClipRect(int x, int y, int width, int height)
{
    MarkDirty();
    CSpriteDecorator::SetClipRect(x, y, width, height);
}

void CSpriteMarkDirtyDecorator::SetAlpha(int alpha)
{
    MarkDirty();
    CSpriteDecorator::SetAlpha(alpha);
}

void CSpriteMarkDirtyDecorator::SetText(const std::string& text)
{
    MarkDirty();
    CSpriteDecorator::SetText(text);
}

void CSpriteMarkDirtyDecorator::SetTextAlign(int align)
{
    MarkDirty();
    CSpriteDecorator::SetTextAlign(align);
}

void CSpriteMarkDirtyDecorator::SetAnimCel(int cel)
{
    MarkDirty();
    CSpriteDecorator::SetAnimCel(cel);
}

void CSpriteMarkDirtyDecorator::SetRotationRadians(float radians)
{
    MarkDirty();
    CSpriteDecorator::SetRotationRadians(radians);
}

void CSpriteMarkDirtyDecorator::SetRotationDegrees(float degrees)
{
    MarkDirty();
    CSpriteDecorator::SetRotationDegrees(degrees);
}

void CSpriteMarkDirtyDecorator::SetRotationCenter(double x, double y)
{
    MarkDirty();
    CSpriteDecorator::SetRotationCenter(x, y);
}

void CSpriteMarkDirtyDecorator::SetPosition(double x, double y, bool world)
{
    MarkDirty();
    CSpriteDecorator::SetPosition(x, y, world);
}

void CSpriteMarkDirtyDecorator::SetScaleX(float scale)
{
    MarkDirty();
    CSpriteDecorator::SetScaleX(scale);
}

void CSpriteMarkDirtyDecorator::SetScaleY(float scale)
{
    MarkDirty();
    CSpriteDecorator::SetScaleY(scale);
}

void CSpriteMarkDirtyDecorator::SetMirrorX(bool mirror)
{
    MarkDirty();
    CSpriteDecorator::SetMirrorX(mirror);
}

void CSpriteMarkDirtyDecorator::SetMirrorY(bool mirror)
{
    MarkDirty();
    CSpriteDecorator::SetMirrorY(mirror);
}

void CSpriteMarkDirtyDecorator::SetShade(int shade)
{
    MarkDirty();
    CSpriteDecorator::SetShade(shade);
}

void CSpriteMarkDirtyDecorator::SetRShade(int shade)
{
    MarkDirty();
    CSpriteDecorator::SetRShade(shade);
}

void CSpriteMarkDirtyDecorator::SetGShade(int shade)
{
    MarkDirty();
    CSpriteDecorator::SetGShade(shade);
}

void CSpriteMarkDirtyDecorator::SetBShade(int shade)
{
    MarkDirty();
    CSpriteDecorator::SetBShade(shade);
}

void CSpriteMarkDirtyDecorator::SetHighlight(int highlight)
{
    MarkDirty();
    CSpriteDecorator::SetHighlight(highlight);
}

void CSpriteMarkDirtyDecorator::SetAdditive(bool additive)
{
    MarkDirty();
    CSpriteDecorator::SetAdditive(additive);
}

void CSpriteMarkDirtyDecorator::ToggleAdditive()
{
    MarkDirty();
    CSpriteDecorator::ToggleAdditive();
}

void CSpriteMarkDirtyDecorator::SetVisible(bool visible)
{
    MarkDirty();
    CSpriteDecorator::SetVisible(visible);
}

// Returns null when the search finds no decorator of this class.
CSpriteMarkDirtyDecorator* FindMarkDirtyDecorator(CSprite* sprite)
{
    return FindDecoratorOfClass<CSpriteMarkDirtyDecorator>(sprite);
}

// MarkSelf clears the list before each call, so it does not depend on whether this appends to or
// replaces what the list already holds.
void CollectMarkDirtyDecorators(CSprite* sprite, std::vector<CSpriteMarkDirtyDecorator*>& list)
{
    CollectDecoratorsOfClass(sprite, list);
}
} // namespace LumoAnimation
