// The shipped layout of each mini-game, damaged as a disk or a download leaves it, played under
// seeded clicks: the room never crashes and still ends once.
#include "DamagedLayoutFixture.h"

#include "game/minigames/alchemy/AlchemyGameRoom.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/cups/CNBGameRoom.h"
#include "game/minigames/fusebox/FuzeBoxGameRoom.h"
#include "game/minigames/lineup/LineUpGameRoom.h"
#include "game/minigames/lockpicking/LockPickingGameRoom.h"
#include "game/minigames/puzzle/PuzzleGameRoom.h"
#include "game/minigames/wordcross/WordCrossGameRoom.h"
#include "support/DamagedBytes.h"

namespace
{
using TestSupport::Damage;

class MiniGameRoomSampleLayout : public MiniGameTest::DamagedLayoutFixture
{
protected:
    // The room's own layout file, as its frame names it.
    template <class Room>
    struct LayoutOf : Room
    {
        std::string Path() const { return this->mFrame.mLayout ? this->mFrame.mLayout : ""; }
    };

    template <class Room>
    void PlayDamagedCopies()
    {
        const std::string layout = LayoutOf<Room>().Path();
        SCOPED_TRACE(layout);
        const std::string bytes = TestSupport::TempFolder::ReadFile(std::string(LUMO_SAMPLE_DATA) + "/" + layout);
        ASSERT_FALSE(bytes.empty()) << "build the target sample_data";
        for (Damage damage : {Damage::Cut, Damage::FlippedBytes})
        {
            SCOPED_TRACE(TestSupport::DamageName(damage));
            Write(layout, TestSupport::Damaged(bytes, damage));
            ClickAroundThenSkip<Room>();
        }
    }
};
} // namespace

TEST_F(MiniGameRoomSampleLayout, DamagedShippedLayoutsNeverCrashAndEachRoomStillEnds)
{
    PlayDamagedCopies<GameScreens::AlchemyGameRoom>();
    PlayDamagedCopies<GameScreens::CodeBreakerGameRoom>();
    PlayDamagedCopies<GameScreens::CNBGameRoom>();
    PlayDamagedCopies<GameScreens::FuzeBoxGameRoom>();
    PlayDamagedCopies<GameScreens::LineUpGameRoom>();
    PlayDamagedCopies<GameScreens::LockPickingGameRoom>();
    PlayDamagedCopies<GameScreens::PuzzleGameRoom>();
    PlayDamagedCopies<GameScreens::WordCrossGameRoom>();
}
