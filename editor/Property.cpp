/*
 * Implements the counted handle that shares a properties-pane row, and the plain name row itself.
 * Each handle points to one PropertyBlock holding a use count and the row. Copies raise the count,
 * moves pass the block on without touching it, and the release that drops the count to zero or
 * below deletes the row and the block. A Property takes its font from the pane when given none,
 * sizes itself to its name and one line, and draws its frame and name.
 */
#include "editor/Property.h"

#include "editor/EditorShell.h"
#include "editor/PropertiesPane.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

#include <utility>

namespace KorvoEdit
{
SharedPropertyRef SharedPropertyRef::Make(Property* property)
{
    SharedPropertyRef ref;
    // The new block starts at a count of 1, owned by the returned handle.
    if (property)
        ref.mBlock = new PropertyBlock{1, property};
    return ref;
}

SharedPropertyRef::SharedPropertyRef(PropertyBlock* block)
{
    Share(block);
}

SharedPropertyRef::SharedPropertyRef(const SharedPropertyRef& other)
{
    Share(other.mBlock);
}

// Takes over the block without counting, leaving the source empty.
SharedPropertyRef::SharedPropertyRef(SharedPropertyRef&& other) noexcept : mBlock(std::exchange(other.mBlock, nullptr))
{
}

SharedPropertyRef& SharedPropertyRef::operator=(const SharedPropertyRef& other)
{
    if (other.mBlock != mBlock)
    {
        // Shared first: releasing may delete a row that holds the other handle.
        PropertyBlock* block = other.mBlock;
        if (block)
            ++block->mUseCount;
        Release();
        mBlock = block;
    }
    return *this;
}

SharedPropertyRef& SharedPropertyRef::operator=(SharedPropertyRef&& other) noexcept
{
    // Moving a handle onto itself would otherwise release the block it is about to keep.
    if (&other != this)
    {
        PropertyBlock* block = std::exchange(other.mBlock, nullptr);
        Release();
        mBlock = block;
    }
    return *this;
}

SharedPropertyRef::~SharedPropertyRef()
{
    Release();
}

void SharedPropertyRef::Share(PropertyBlock* block)
{
    mBlock = block;
    if (mBlock)
        ++mBlock->mUseCount;
}

void SharedPropertyRef::Release()
{
    PropertyBlock* block = std::exchange(mBlock, nullptr);
    if (block && --block->mUseCount <= 0)
    {
        delete block->mProperty;
        // The row is deleted before its block, and only when no handle still counts it.
        delete block;
    }
}

Property* SharedPropertyRef::Get() const
{
    return mBlock && mBlock->mUseCount > 0 ? mBlock->mProperty : nullptr;
}

Property::Property(const std::string& name) : mName(name)
{
    // Clipping is turned off because the frame is drawn left of the row's own origin, from -mX.
    mClip = false;
}

Property::~Property() = default;

int Property::TextWidth(const std::string& text)
{
    return mFont ? mFont->StringWidth(text) : 0;
}

int Property::GetHeight()
{
    return mHeight;
}

int Property::GetNeededWidth()
{
    // For example, at x 30 with " Size " 40 wide, this returns 70.
    return mX + TextWidth(" " + mName + " ");
}

int Property::GetNameWidth()
{
    return mX + TextWidth(mName + " ");
}

int Property::GetLineHeight()
{
    return mFont ? mFont->GetHeight() : 0;
}

void Property::SetSplit(int split)
{
    mSplit = split;
}

void Property::SetFont(Lumo::Font* font)
{
    if (!font)
    {
        EditorShell* shell = EditorShell::Instance();
        PropertiesPane* pane = shell ? shell->GetPropertiesPane() : nullptr;
        font = pane ? pane->GetFont() : nullptr;
    }
    mFont = font;
    // Resizing happens on every font change: the width fits the name, and the height is one font
    // line, 0 without a font.
    Resize(mX, mY, GetNeededWidth(), GetLineHeight());
}

Lumo::Font* Property::GetFont()
{
    return mFont;
}

Lumo::Color Property::GetTextColor()
{
    return mTextColor;
}

void Property::ForgetFont(Lumo::Font* font)
{
    if (mFont == font)
        mFont = nullptr;
}

bool Property::IsRowVisible(Lumo::Graphics* g)
{
    // The row is tested as drawn from the pane's left edge, spanning its full width and height.
    const Lumo::Rect row(static_cast<int>(g->mTransX) - mX, static_cast<int>(g->mTransY), mWidth, mHeight);
    return row.Intersects(g->mClipRect);
}

void Property::Draw(Lumo::Graphics* g)
{
    if (!IsRowVisible(g))
        return;
    g->SetColor(mFrameColor);
    // The frame starts at the pane's left edge, so nested rows share one left border.
    g->DrawRect(-mX, 0, mWidth - 1, mHeight - 1);
    if (!mFont)
        return;
    g->SetFont(mFont);
    g->SetColor(mTextColor);
    g->WriteWordWrapped(Lumo::Rect(0, 0, mWidth, mHeight), mName);
}
} // namespace KorvoEdit
