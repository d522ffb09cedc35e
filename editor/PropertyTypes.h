#pragma once

#include "editor/Property.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/ListListener.h"

#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class ButtonWidget;
class EditWidget;
class ListWidget;
class ScrollbarWidget;
}

namespace KorvoEdit
{
// A row with a value right of the divider and a square button at the pane's right edge; the
// text rows edit in a field over the value, the list rows choose from a drop list that floats
// at the widget tree's root. The value is a variable of the edited object, bound by pointer (or
// none). A row that leaves the tree or dies closes its field and its list first.
class ValueProperty : public Property,
                      public Lumo::ButtonListener,
                      public Lumo::EditListener,
                      public Lumo::ListListener
{
public:
    ValueProperty(const std::string& name, const char* buttonLabel, bool editsText, bool choosesFromList);
    ~ValueProperty() override;

    // What stands right of the divider.
    virtual std::string GetValueText() = 0;

    void SetSplit(int split) override;
    void SetFont(Lumo::Font* font) override;
    void Draw(Lumo::Graphics* g) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;

    void EditTextChanged(int id, const std::string& text) override;
    void ListClicked(int id, int lineIndex, int clickCount) override;
    void ListClosed(int id) override;

    bool IsEditing() const;
    bool IsListOpen() const { return mListOpen; }

    std::unique_ptr<Lumo::ButtonWidget> mButton;
    std::unique_ptr<Lumo::EditWidget> mEdit;  // text rows only
    std::unique_ptr<Lumo::ListWidget> mList;  // list rows only
    std::unique_ptr<Lumo::ScrollbarWidget> mListScrollbar;
    bool mListOpen = false;

protected:
    // The bound text of a text row; null when none is bound (and for the other rows).
    virtual std::string* GetBoundText() { return nullptr; }
    // The drop list's lines, and the line chosen from them.
    virtual std::vector<std::string> GetListLines() { return {}; }
    virtual void ListLineChosen(int index) {}
    // A click on "v" opens the list, or closes it when open.
    void ToggleList();
    void CloseList();
    void CloseEditField();
};

// A text row: a click right of the divider edits the bound string in place, Enter stores it;
// "..." edits it in the multi-line editor.
class StringProperty : public ValueProperty
{
public:
    StringProperty(const std::string& name, std::string* value);

    int GetNeededWidth() override;
    std::string GetValueText() override;
    void ButtonClick(int id) override;

    std::string* mValue;  // not owned; may be null

protected:
    std::string* GetBoundText() override { return mValue; }
};

// An enumeration row: the name of the bound int's value, chosen from the drop list under "v".
class EnumProperty : public ValueProperty
{
public:
    EnumProperty(const std::string& name, int* value);

    virtual void ClearValues();
    virtual void AddValue(const std::string& name, int value);

    int GetNeededWidth() override;
    // The name of the last value equal to the bound int, empty when none is; remembered.
    std::string GetValueText() override;
    void ButtonClick(int id) override;

    std::vector<int> mValues;
    std::vector<std::string> mNames;
    std::string mShownName;  // the name last shown
    int* mValue;             // not owned; may be null

protected:
    std::vector<std::string> GetListLines() override { return mNames; }
    void ListLineChosen(int index) override;
};

// A text row that also offers a list of suggestions under "v".
class DropDownStringProperty : public ValueProperty
{
public:
    DropDownStringProperty(const std::string& name, std::string* value);

    virtual void ClearChoices();
    virtual void AddChoice(const std::string& text);

    int GetNeededWidth() override;
    std::string GetValueText() override;
    void ButtonClick(int id) override;

    std::vector<std::string> mChoices;
    std::string* mValue;  // not owned; may be null

protected:
    std::string* GetBoundText() override { return mValue; }
    std::vector<std::string> GetListLines() override { return mChoices; }
    void ListLineChosen(int index) override;
};
} // namespace KorvoEdit
