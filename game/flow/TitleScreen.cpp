#include "game/flow/TitleScreen.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/types/Transform.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Font.h"
#include "framework/widgets/ButtonWidget.h"
#include "game/base/GameResources.h"
#include "game/base/Stage.h"

namespace Lumo
{
namespace
{
constexpr int kLinkId = 1;

// A picture the screen is drawn with; one that is missing or damaged is told as any picture
// the game needs, and the screen goes on without it.
DDImage* LoadPicture(LumoAppBase* app, const char* file)
{
    DDImage* picture = app->GetImage(file, true);
    if (!picture)
        app->Popup(FormatString("Failed to load image: %s", file));
    return picture;
}
} // namespace

TitleScreen::TitleScreen(LumoAppBase* app)
    : mApp(app),
      mBackground(LoadPicture(app, "images/loading_screen")),
      mClockHand(LoadPicture(app, "images/loading_clock_hand"))
{
}

TitleScreen::~TitleScreen() = default;

void TitleScreen::CreateLink()
{
    mLink = std::make_unique<HyperlinkWidget>(kLinkId, this);
    if (FONT_ARIAL_14)
        mLink->SetFont(FONT_ARIAL_14);
    mLink->mLabel = mApp->GetString("IDS_CLICK_TO_CONTINUE", "");
    mLink->mColor = Color(255, 255, 255);
    mLink->mOverColor = Color(0, 255, 0);
    mLink->mUnderlineSize = 1;
}

void TitleScreen::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    if (!mLink)
        return;
    // The link stays hidden: the screen ends when loading has finished, not on a click.
    mLink->SetVisible(false);
    mLink->SetDisabled(true);
    const int textWidth = mLink->mFont ? mLink->mFont->StringWidth(mLink->mLabel) : 0;
    const int textHeight = mLink->mFont ? mLink->mFont->GetHeight() : 0;
    mLink->Resize(mWidth / 2 - textWidth / 2, mHeight - textHeight - 40, textWidth, textHeight + 4);
    mLink->ShowHandCursor(true);
    AddWidget(mLink.get());
}

void TitleScreen::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mLink)
        RemoveWidget(mLink.get());
}

void TitleScreen::Update()
{
    Widget::Update();
    // Redrawn as resources load: the loading thread only counts them, and the screen notices the
    // count move here, on the main thread.
    const int tasks = mApp ? mApp->mCompletedLoadingThreadTasks.load() : 0;
    if (tasks != mTasksSeen)
    {
        mTasksSeen = tasks;
        MarkDirty();
    }
}

void TitleScreen::Draw(Graphics* g)
{
    g->SetColor(Color(0, 0, 0, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    if (mBackground)
        g->DrawImage(mBackground.get(), (mWidth - mBackground->GetWidth()) / 2,
                     (mHeight - mBackground->GetHeight()) / 2);
    if (mClockHand)
    {
        // One degree per update: a turn every 3.6 s.
        Transform transform;
        transform.RotateDeg(-static_cast<float>(mUpdateCount % 720));
        transform.Translate(950, 698);
        g->DrawImageTransformF(mClockHand.get(), transform, 0.0f, 0.0f);
    }
}

void TitleScreen::ButtonClick(int id)
{
    mApp->PlaySample(SOUND_MOUSE_CLICK);
    if (id == kLinkId)
        GameTheater::Stage::Instance().PopActor(0, 0);
}

void TitleScreen::LoadingFinished()
{
    ButtonClick(kLinkId);
}
} // namespace Lumo
