/*
 * Checks the layer pane's four z-order buttons and its list of layer lines against a listener that
 * records each call with its line. Pane builds a pane with three lines on the fixture's font, adds
 * it to the widget manager and hands it back to the test, which keeps it.
 */
#include "EditorTestSupport.h"

#include "editor/LayerPane.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/ListWidget.h"

namespace
{
using KorvoEdit::LayerPane;

// Each call is logged as its action and the line it was given, such as "back -1".
class RecordingListener : public KorvoEdit::LayerPaneListener
{
public:
    void MoveLayerForward(int line) override { mLog.push_back("forward " + std::to_string(line)); }
    void SendLayerToBack(int line) override { mLog.push_back("back " + std::to_string(line)); }
    void BringLayerToFront(int line) override { mLog.push_back("front " + std::to_string(line)); }
    void MoveLayerBackward(int line) override { mLog.push_back("backward " + std::to_string(line)); }
    void LayerSelected(int line) override { mLog.push_back("selected " + std::to_string(line)); }

    EditorTest::Lines mLog;
};

// A font of the given height.
class TallFont : public WidgetTest::TestFont
{
public:
    // Only the height differs from the test font, to see how the pane lays out a taller font.
    explicit TallFont(int height) { mHeight = height; }
};

class LayerPaneTest : public EditorTest::EditorFixture
{
protected:
    std::unique_ptr<LayerPane> Pane(KorvoEdit::LayerPaneListener* listener)
    {
        auto pane = std::make_unique<LayerPane>(listener);
        pane->SetFont(&mFont);
        for (const char* line : {"lamp", "door", "well"})
            pane->GetList()->AddLine(line, false);
        Manager().AddWidget(pane.get());
        return pane;
    }
};

TEST_F(LayerPaneTest, TheZOrderButtonsPassTheSelectedLineOrMinusOne)
{
    RecordingListener listener;
    auto pane = Pane(&listener);
    const struct
    {
        int button;
        int x;  // where the table places it
        const char* call;
    } cases[] = {
        {LayerPane::BUTTON_SEND_BACK, 0, "back"},
        {LayerPane::BUTTON_MOVE_BACKWARD, 32, "backward"},
        {LayerPane::BUTTON_BRING_FRONT, 175 - 64, "front"},
        {LayerPane::BUTTON_MOVE_FORWARD, 175 - 32, "forward"},
    };
    for (const auto& c : cases)
    {
        // Every button is 32 by 32 on the top row: send back at 0, backward at 32, front at 111
        // and forward at 143.
        EXPECT_EQ(pane->GetButton(c.button)->GetRect(), Lumo::Rect(c.x, 0, 32, 32)) << c.call;
        for (int selected : {-1, 2})
        {
            pane->GetList()->SetSelect(selected);
            listener.mLog.clear();
            Click(pane->GetButton(c.button));
            EXPECT_EQ(listener.mLog, (EditorTest::Lines{std::string(c.call) + " " + std::to_string(selected)}));
        }
    }
    // Without a listener the buttons do nothing.
    pane->mListener = nullptr;
    // With the listener cleared, the click must simply return.
    Click(pane->GetButton(LayerPane::BUTTON_SEND_BACK));
}

TEST_F(LayerPaneTest, AClickedLineSelectsItselfOnlyWithoutAListener)
{
    RecordingListener listener;
    for (KorvoEdit::LayerPaneListener* l : {static_cast<KorvoEdit::LayerPaneListener*>(&listener),
                                            static_cast<KorvoEdit::LayerPaneListener*>(nullptr)})
    {
        listener.mLog.clear();
        auto pane = Pane(l);
        Lumo::ListWidget* list = pane->GetList();
        // The second line, in screen coordinates: the list lies 32 below the pane's top.
        Click(list->mX + 20, list->mY + list->mItemHeight + list->mItemHeight / 2 + 4);
        EXPECT_EQ(list->mSelectIdx, l ? -1 : 1);
        EXPECT_EQ(listener.mLog, l ? EditorTest::Lines{"selected 1"} : EditorTest::Lines{});
    }
}

TEST_F(LayerPaneTest, ATallerFontShrinksTheList)
{
    auto pane = Pane(nullptr);
    const int height = pane->mHeight;
    // The list sits below the 32-pixel button row and leaves room for one font height at the
    // bottom, 15 here. A 25-pixel font takes 10 more from its height and sets the row height to
    // 25.
    EXPECT_EQ(pane->GetList()->GetRect(), Lumo::Rect(0, 32, 160, height - 15 - 32));
    TallFont tall(25);
    pane->SetFont(&tall);
    EXPECT_EQ(pane->GetList()->GetRect(), Lumo::Rect(0, 32, 160, height - 25 - 32));
    EXPECT_EQ(pane->GetList()->mItemHeight, 25);
    // Passing null goes back to the pane's own font rather than keeping the last one given.
    pane->SetFont(nullptr);  // its own again
    EXPECT_NE(pane->GetFont(), &tall);
}
} // namespace
