/*
 * Implements the inspector rows that show and change a bound value. ValueProperty carries the
 * shared machinery: the square button, an optional in-place text field, and an optional drop list
 * with its own scrollbar. The subtypes supply the value text, the bound string, the list lines and
 * what a chosen line does. The field lives as a child of the row while open. The list is added to
 * the widget manager's root and is taken down when the row closes it, leaves the manager or is
 * destroyed.
 */
#include "editor/PropertyTypes.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/MultilineDlg.h"

#include <algorithm>

namespace KorvoEdit
{
namespace
{
bool IsIndex(int index, size_t count)
{
    // Range check for list indices; it also rejects negatives before the unsigned comparison.
    return index >= 0 && static_cast<size_t>(index) < count;
}
} // namespace

ValueProperty::ValueProperty(const std::string& name, const char* buttonLabel, bool editsText, bool choosesFromList)
    : Property(name), mButton(std::make_unique<Lumo::ButtonWidget>(0, this))
{
    mButton->mLabel = buttonLabel;
    AddWidget(mButton.get());
    if (editsText)
        mEdit = std::make_unique<Lumo::EditWidget>(0, this);
    if (choosesFromList)
    {
        mList = std::make_unique<Lumo::ListWidget>(0, nullptr, this);
        // Six colour triples for the list, passed in the order the list widget takes them.
        const int colors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 255}, {128, 128, 128}, {190, 0, 80}};
        mList->SetColorsRGB(colors, 6);
        mListScrollbar = std::make_unique<Lumo::ScrollbarWidget>(0, mList.get());
        // The list scrolls through this scrollbar, which the row owns.
        mList->mScrollbar = mListScrollbar.get();
    }
}

ValueProperty::~ValueProperty()
{
    // Leaves the tree whole, so its field and list close before its parts go.
    if (mParent)
        mParent->RemoveWidget(this);
    CloseList();
}

bool ValueProperty::IsEditing() const
{
    // The field is open exactly while it is a child of this row.
    return mEdit && mEdit->mParent == this;
}

void ValueProperty::SetSplit(int split)
{
    Property::SetSplit(split);
    const int square = GetLineHeight();
    // Puts the button at the pane's right edge in row coordinates. For example, with width 200, x
    // 30 and a 16-pixel line, it spans 154 to 170, which is pane x 184 to 200.
    mButton->Resize(mWidth - mX - square, 0, square, square);
}

void ValueProperty::SetFont(Lumo::Font* font)
{
    Property::SetFont(font);
    // Without a font, the parts keep their current fonts.
    if (!mFont)
        return;
    mButton->SetFont(mFont);
    if (mEdit)
        mEdit->SetFont(mFont);
    if (mList)
    {
        mList->mFont = mFont;
        mList->mItemHeight = mFont->GetHeight();
    }
}

void ValueProperty::Draw(Lumo::Graphics* g)
{
    if (!IsRowVisible(g))
        return;
    Property::Draw(g);
    // The divider in row coordinates, since mSplit is in content coordinates.
    const int divider = mSplit - mX;
    g->SetColor(mFrameColor);
    g->DrawLine(divider, 0, divider, mHeight - 1);
    if (!mFont)
        return;
    const std::string value = GetValueText();
    if (value.empty())
        return;
    // Clips on a copy, so the caller's clip is unchanged. The value cannot spill left of the
    // divider or past the row.
    Lumo::Graphics clipped(*g);
    clipped.ClipRect(divider, 0, mWidth - mSplit, mHeight);
    clipped.SetFont(mFont);
    clipped.SetColor(mTextColor);
    clipped.DrawString(value, divider + 1, mFont->GetAscent());
}

void ValueProperty::MouseUpButton(int x, int y, int button, int clickCount)
{
    // Only a click right of the divider opens the field, and only on rows that have one.
    if (!mEdit || x <= mSplit - mX)
        return;
    mEdit->Resize(mSplit - mX, 0, mWidth - mSplit, GetLineHeight());
    if (const std::string* text = GetBoundText())
        mEdit->SetText(*text, true);
    AddWidget(mEdit.get());
    if (mWidgetManager)
        mWidgetManager->SetFocus(mEdit.get());
}

void ValueProperty::CloseEditField()
{
    if (IsEditing())
        RemoveWidget(mEdit.get());
}

void ValueProperty::EditTextChanged(int id, const std::string& text)
{
    if (!IsEditing())
        return;
    // The field's text is copied before the field goes.
    const std::string entered = text;
    CloseEditField();
    if (std::string* bound = GetBoundText())
        *bound = entered;
}

void ValueProperty::ToggleList()
{
    if (mListOpen)
    {
        CloseList();
        return;
    }
    if (!mList || !mWidgetManager)
        return;
    mListOpen = true;
    mList->RemoveAll();
    for (const std::string& line : GetListLines())
        mList->AddLine(line, false);
    const int lineHeight = GetLineHeight();
    const int listWidth = mList->GetOptimalWidth();
    // The list is placed in absolute coordinates, since it goes on the manager's root.
    const Lumo::Point at = GetAbsolutePosition();
    // Right-aligns the list so its scrollbar ends at the pane's right edge. For example, an
    // absolute x of 30, width 200, x 30 and a list 80 wide give 105, and the scrollbar spans 185
    // to 200.
    const int x = at.mX + mWidth - mX - listWidth - 15;
    const int y = at.mY + mHeight;
    mList->Resize(x, y, listWidth, 5 * lineHeight);
    mListScrollbar->ResizeScrollbar(x + listWidth, y, 15, 5 * lineHeight);
    // The list shows five lines, but a page is counted as 4.5 lines within a range of one unit per
    // line.
    mListScrollbar->SetPageSize(4.5);
    mListScrollbar->SetMaxValue(mList->GetLineCount());
    mListScrollbar->SetValue(0);
    mWidgetManager->AddWidget(mList.get());
    mWidgetManager->AddWidget(mListScrollbar.get());
}

void ValueProperty::CloseList()
{
    // Cleared even on rows without a list, so the flag never stays set.
    mListOpen = false;
    if (!mList)
        return;
    Lumo::Widget* const parts[] = {mList.get(), mListScrollbar.get()};
    for (Lumo::Widget* part : parts)
    {
        if (part->mParent)
            part->mParent->RemoveWidget(part);
    }
}

void ValueProperty::ListClicked(int id, int lineIndex, int clickCount)
{
    // The list is closed before the choice is applied.
    CloseList();
    mList->SetSelect(lineIndex);
    ListLineChosen(lineIndex);
}

void ValueProperty::ListClosed(int id)
{
    // The list was closed elsewhere; only the flag needs to follow.
    mListOpen = false;
}

void ValueProperty::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Property::RemovedFromManager(manager);
    // Leaving the manager takes down the floating list and the field too, so neither stays on
    // screen without its row.
    CloseList();
    CloseEditField();
}

StringProperty::StringProperty(const std::string& name, std::string* value)
    : ValueProperty(name, "...", true, false), mValue(value)
{
}

int StringProperty::GetNeededWidth()
{
    // Leaves room for the value gap and the "..." button beside the name.
    return Property::GetNeededWidth() + TextWidth("      ") + TextWidth("...");
}

std::string StringProperty::GetValueText()
{
    return mValue ? *mValue : std::string();
}

void StringProperty::ButtonClick(int id)
{
    if (mValue)
        *mValue = EditMultilineText(*mValue, mFont);
}

EnumProperty::EnumProperty(const std::string& name, int* value) : ValueProperty(name, "v", false, true), mValue(value)
{
}

void EnumProperty::ClearValues()
{
    mValues.clear();
    mNames.clear();
}

void EnumProperty::AddValue(const std::string& name, int value)
{
    mNames.push_back(name);
    mValues.push_back(value);
}

int EnumProperty::GetNeededWidth()
{
    const std::string shown = GetValueText();
    // Adds one line height for the square "v" button.
    return Property::GetNeededWidth() + TextWidth(shown) + GetLineHeight();
}

std::string EnumProperty::GetValueText()
{
    mShownName.clear();
    if (!mValue)
        return mShownName;
    for (size_t i = 0; i < mValues.size(); ++i)
    {
        if (mValues[i] == *mValue)
            mShownName = mNames[i];
    }
    return mShownName;
}

void EnumProperty::ButtonClick(int id)
{
    ToggleList();
}

void EnumProperty::ListLineChosen(int index)
{
    // Ignores indices outside the list, such as a click past the last line.
    if (!IsIndex(index, mValues.size()))
        return;
    mShownName = mNames[index];
    if (mValue)
        *mValue = mValues[index];
}

DropDownStringProperty::DropDownStringProperty(const std::string& name, std::string* value)
    : ValueProperty(name, "v", true, true), mValue(value)
{
}

void DropDownStringProperty::ClearChoices()
{
    mChoices.clear();
}

void DropDownStringProperty::AddChoice(const std::string& text)
{
    mChoices.push_back(text);
}

int DropDownStringProperty::GetNeededWidth()
{
    return Property::GetNeededWidth() + TextWidth(GetValueText()) + GetLineHeight();
}

std::string DropDownStringProperty::GetValueText()
{
    return mValue ? *mValue : std::string();
}

void DropDownStringProperty::ButtonClick(int id)
{
    ToggleList();
}

void DropDownStringProperty::ListLineChosen(int index)
{
    // The chosen suggestion overwrites the bound string; an out-of-range line or no binding
    // changes nothing.
    if (IsIndex(index, mChoices.size()) && mValue)
        *mValue = mChoices[index];
}
} // namespace KorvoEdit
