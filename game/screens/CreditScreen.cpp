/*
 * Runs the credits page, a list of credit-line animations built from text ids and played one at a
 * time. Update advances the current line, and when that line stops being active it finishes it and
 * starts the next. When the list runs out, Update rebuilds the main page, so the credits loop
 * until a click. KeyDown matches typed capital letters against the hidden word and, on a full
 * match, swaps in the hidden page for one pass. Any mouse release leaves the stage, and removal
 * from the widget tree releases the screen.
 */
#include "game/screens/CreditScreen.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/GamePointer.h"
#include "game/screens/Credits.h"
#include "game/screens/ScreenHelpers.h"

namespace Credits
{
namespace
{
// The names are credits data of the text properties, under the line's own id.
struct Line
{
    const char* mTitle;  // a text id on the main page, the title itself on the hidden one
    const char* mName;   // the text id of the name
    // mFade picks a FadeCreditAnim for the line, otherwise a CrossCreditAnim.
    bool mFade;
};

const Line kMainPage[] = {
    {"IDS_GAME_PRODUCER", "IDS_GAME_PRODUCER_NAME", true},
    {"IDS_GAME_DESIGN", "IDS_GAME_DESIGN_NAME", false},
    {"IDS_GAME_ARTIST", "IDS_GAME_ARTIST_NAME", false},
    {"IDS_GAME_PROGRAMMER", "IDS_GAME_PROGRAMMER_NAME", false},
    {"IDS_GAME_TESTER", "IDS_GAME_TESTER_NAME", false},
};

const Line kHiddenPage[] = {
    {"Cheers, Mate!", "IDS_CREDITS_HIDDEN_NAME_1", false},
    {"Special Thanks", "IDS_CREDITS_HIDDEN_NAME_2", false},
    {"Special Thanks", "IDS_CREDITS_HIDDEN_NAME_3", false},
    {"Thanks", "IDS_CREDITS_HIDDEN_NAME_4", false},
    {"Thanks", "IDS_CREDITS_HIDDEN_NAME_5", false},
    {"Special Princess", "IDS_CREDITS_HIDDEN_NAME_6", true},
};

// An empty string when there is no app, so a page built without one still has every line, only
// with empty texts.
std::string Text(const char* id)
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->GetStringOrEmpty(id) : std::string();
}

template <size_t N>
std::vector<std::unique_ptr<CreditAnimation>> MakeLines(const Line (&page)[N], bool titlesById)
{
    std::vector<std::unique_ptr<CreditAnimation>> lines;
    for (const Line& line : page)
    {
        // On the hidden page the title field is shown as written; only the name is looked up.
        const std::string title = titlesById ? Text(line.mTitle) : line.mTitle;
        const std::string name = Text(line.mName);
        if (line.mFade)
            lines.push_back(std::make_unique<FadeCreditAnim>(title, name));
        else
            lines.push_back(std::make_unique<CrossCreditAnim>(title, name));
    }
    return lines;
}
} // namespace

CreditScreen::CreditScreen()
{
    if (Lumo::gLumoApp)
        mBackground.reset(Lumo::gLumoApp->GetImage(kBackground));
    BuildCredits();
}

CreditScreen::~CreditScreen() = default;

void CreditScreen::BuildCredits()
{
    mLines = MakeLines(kMainPage, true);
    mIndex = 0;
    StartLine();
}

void CreditScreen::StartLine()
{
    // The bound check lets StartLine run on an empty list, or past its end, without touching
    // anything.
    if (mIndex < static_cast<int>(mLines.size()))
        mLines[static_cast<size_t>(mIndex)]->Start();
}

void CreditScreen::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    if (Lumo::gLumoApp)
    {
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
        Lumo::gLumoApp->SetCursor(GameTheater::kCursorDrawnByGame);
    }
    manager->SetFocus(this);
}

void CreditScreen::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    GameScreens::ReleaseScreen(this);
}

void CreditScreen::Update()
{
    Widget::Update();
    MarkDirty();
    // Past the last line the main page is rebuilt and restarted, also after the hidden page, which
    // is why that page plays only once; that tick updates no line.
    if (mIndex >= static_cast<int>(mLines.size()))
    {
        BuildCredits();
        return;
    }
    CreditAnimation& line = *mLines[static_cast<size_t>(mIndex)];
    line.Update();
    if (line.IsActive())
        return;
    // A line that stops being active is finished and the next one started in the same tick; the
    // new line gets its first Update on the next tick.
    line.Finish();
    ++mIndex;
    StartLine();
}

void CreditScreen::Draw(Lumo::Graphics* g)
{
    if (mBackground)
        g->DrawImage(mBackground.get(), 0, 0);
    else
        g->FillRect(0, 0, mWidth, mHeight);
    if (mIndex < static_cast<int>(mLines.size()))
        mLines[static_cast<size_t>(mIndex)]->Draw(g);
    DeferOverlay(4);
}

void CreditScreen::DrawOverlay(Lumo::Graphics* g)
{
    GameTheater::DrawGamePointer(g, IMAGE_CURSOR_POINTER, GetAbsolutePosition());
}

void CreditScreen::KeyDown(int key)
{
    if (key < 'A' || key > 'Z')
        return;
    // Example with the hidden word KQWRT: K then Q give KQ, a prefix; X makes KQX, which is none,
    // so mTyped restarts as X. A mismatching K restarts as K, so the word can begin again at once.
    mTyped += static_cast<char>(key);
    const std::string word = kHiddenWord;
    if (word.compare(0, mTyped.size(), mTyped) != 0)
        mTyped = std::string(1, static_cast<char>(key));
    if (mTyped != word)
        return;
    // The hidden page replaces the list at once and drops the line in progress; its titles are
    // literal text, not ids.
    mLines = MakeLines(kHiddenPage, false);
    mIndex = 0;
    StartLine();
    mTyped.clear();
}

void CreditScreen::MouseUpAt(int x, int y)
{
    ButtonPress(0);
}

void CreditScreen::ButtonPress(int id)
{
    // MouseUpAt sends every release here as id 0, so any click leaves; mLeaving goes along with
    // the pop request.
    if (id == 0)
        GameScreens::PopActorOnce(mLeaving, -1);
}
} // namespace Credits
