#pragma once

#include "framework/base/types/Color.h"
#include "framework/widgets/Widget.h"

#include <string>

namespace Lumo
{
class Font;
}

namespace KorvoEdit
{
class Property;

// The counted block that handles to one row share.
struct PropertyBlock
{
    int mUseCount = 0;
    Property* mProperty = nullptr;
};

// A counted handle to a row of the properties pane: the pane's row records hold one, and a
// plug-in may hold more to keep a row across many fillings of the pane. The last handle released
// deletes the row. Main thread only.
class SharedPropertyRef
{
public:
    SharedPropertyRef() = default;
    // A new block for the row, counted once (null makes an empty handle).
    static SharedPropertyRef Make(Property* property);
    // Shares the block.
    explicit SharedPropertyRef(PropertyBlock* block);
    SharedPropertyRef(const SharedPropertyRef& other);
    SharedPropertyRef(SharedPropertyRef&& other) noexcept;
    SharedPropertyRef& operator=(const SharedPropertyRef& other);
    SharedPropertyRef& operator=(SharedPropertyRef&& other) noexcept;
    ~SharedPropertyRef();

    void Release();
    // Null without a block or once its count is not positive.
    Property* Get() const;
    Property* operator->() const { return Get(); }
    PropertyBlock* GetBlock() const { return mBlock; }

private:
    void Share(PropertyBlock* block);

    PropertyBlock* mBlock = nullptr;
};

// A read-only row of the properties pane: a name on the left of the pane's divider. The pane
// places it at its indent and gives it the common row width; it draws its frame from the pane's
// left edge, so it does not clip.
class Property : public Lumo::Widget
{
public:
    explicit Property(const std::string& name);
    ~Property() override;

    virtual int GetHeight();
    // The row's x, the name with a space on each side, and the value part of a subtype.
    virtual int GetNeededWidth();
    // The row's x and the name with one space: where the divider may lie.
    virtual int GetNameWidth();
    virtual int GetLineHeight();
    virtual void SetSplit(int split);
    // Null takes the font of the shell's properties pane.
    virtual void SetFont(Lumo::Font* font);
    virtual Lumo::Font* GetFont();
    virtual Lumo::Color GetTextColor();

    void Draw(Lumo::Graphics* g) override;

    // The pane that gave its font goes: the row keeps no pointer to it.
    void ForgetFont(Lumo::Font* font);
    int GetSplit() const { return mSplit; }
    const std::string& GetName() const { return mName; }

    std::string mName;
    Lumo::Font* mFont = nullptr;  // not owned
    Lumo::Color mTextColor{0, 0, 0};
    Lumo::Color mFrameColor{64, 64, 64};
    int mSplit = 0;  // the divider, in the pane's content coordinates
    int mLayoutPass = 0;  // the pane's last layout that placed it

protected:
    int TextWidth(const std::string& text);
    // Whether any of the row, drawn from the pane's left edge, lies in the context's clip.
    bool IsRowVisible(Lumo::Graphics* g);
};
} // namespace KorvoEdit
