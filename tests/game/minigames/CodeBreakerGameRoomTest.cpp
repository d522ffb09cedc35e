/*
 * Checks the code-breaker room's verdict function, its keypad hit test and its play from entry to
 * an open lock. Clicks go to fixed key centres, a five-digit entry starts a reveal of 76 ticks per
 * place, and the verdict colours are read back as the letters G, Y and R so they can be compared
 * as strings. The last play test breaks seeded codes with a solver that narrows all 100000 codes
 * by the verdicts shown.
 */
#include "MiniGameTestSupport.h"

#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"

#include <set>

using GameScreens::CodeBreakerGameRoom;

namespace
{
// The centre of each key's fixed rectangle: 0..9, then clear.
const Lumo::Point kKeyCentres[] = {{535, 484}, {511, 332}, {561, 330}, {613, 329}, {511, 381}, {561, 380},
                                   {613, 381}, {511, 431}, {562, 432}, {613, 430}, {612, 481}};

// Only these three exact colours map to a letter; any other colour gives '?', which then fails
// every comparison.
char Verdict(const Lumo::Color& c)
{
    if (c.mRed == 0 && c.mGreen == 200 && c.mBlue == 0)
        return 'G';
    if (c.mRed == 255 && c.mGreen == 255 && c.mBlue == 0)
        return 'Y';
    if (c.mRed == 255 && c.mGreen == 0 && c.mBlue == 0)
        return 'R';
    return '?';
}

// ComputeVerdict is static, so the verdict on any code and guess is had without a room.
std::string Verdicts(const std::vector<int>& code, const std::vector<int>& guess)
{
    std::string text;
    for (const Lumo::Color& c : CodeBreakerGameRoom::ComputeVerdict(code, guess))
        text += Verdict(c);
    return text;
}

class CodeBreakerGameRoomTest : public MiniGameTest::LayoutFixture
{
protected:
    CodeBreakerGameRoomTest() { WriteLayout(""); }

    void WriteLayout(const std::string& without)
    {
        // GreenSpark starts hidden; each of the five places gets a LastTry, CurrentEntry and LED
        // sprite of two columns, 60 pixels apart from x 460.
        std::vector<MiniGameTest::LayoutSprite> sprites = {{"GreenSpark", "images/dot", 560, 160, " visible=\"false\""}};
        for (int i = 1; i <= 5; ++i)
            for (const char* prefix : {"LastTry", "CurrentEntry", "LED"})
                sprites.push_back({prefix + std::to_string(i), "images/dot", 400 + 60 * i, 200, " cols=\"2\""});
        MiniGameTest::LayoutFixture::WriteLayout("data/layouts/coder_breaker_layout.xml", {"StoryOverlay"}, sprites,
                                                 without);
    }

    CodeBreakerGameRoom* Room()
    {
        CodeBreakerGameRoom* room = Enter(std::make_unique<CodeBreakerGameRoom>());
        Click(1, 1);
        Step(51);
        return room;
    }

    void Type(const std::vector<int>& digits)
    {
        // A digit indexes kKeyCentres directly, so 10 is the clear key.
        for (int d : digits)
            Click(kKeyCentres[d].mX, kKeyCentres[d].mY);
    }

    // Types the guess and waits out the reveal: five places of 76 ticks.
    void Guess(const std::vector<int>& digits)
    {
        Type(digits);
        Step(5 * 76);
    }
};
} // namespace

TEST_F(CodeBreakerGameRoomTest, TheVerdictCountsRightPlacesTwice)
{
    // In the fifth case only the 3 stands in its place and is green, while the other four digits
    // are in the code elsewhere and are yellow; in the last, the two 0s and the first two 7s find
    // copies elsewhere, and the third 7 outnumbers the two 7s of the code and is red.
    struct Case
    {
        std::vector<int> mCode;
        std::vector<int> mGuess;
        const char* mVerdict;
    } const cases[] = {
        {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, "GGGGG"},
        // The tally of 1 reaches 3 against 2 copies in the code: the last 1 is red, not yellow.
        {{1, 1, 2, 3, 4}, {1, 5, 5, 5, 1}, "GRRRR"},
        {{1, 2, 3, 4, 5}, {2, 1, 1, 1, 1}, "YYRRR"},
        {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 0}, "RRRRR"},
        {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, "YYGYY"},
        {{7, 7, 0, 0, 0}, {0, 0, 7, 7, 7}, "YYYYR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Verdicts(c.mCode, c.mGuess), c.mVerdict);
}

TEST_F(CodeBreakerGameRoomTest, TheKeypadsEdgesAreHalfOpen)
{
    struct Case
    {
        int mX, mY, mKey;
    } const cases[] = {{496, 465, 0}, {574, 502, 0}, {575, 480, -1}, {496, 316, 1}, {525, 348, 1}, {526, 330, -1},
                       {597, 465, 10}, {626, 497, 10}, {627, 497, -1}, {598, 313, 3}, {0, 0, -1}, {547, 416, 8}};
    // Key 0 takes x 496 to 574 and key 1 x 496 to 525: a key's left and top edges belong to it,
    // its right edge does not, and a point on no key gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(CodeBreakerGameRoom::KeyAt(c.mX, c.mY), c.mKey) << c.mX << "," << c.mY;
}

TEST_F(CodeBreakerGameRoomTest, AGuessIsRevealedPlaceByPlaceThenTheLockOpens)
{
    CodeBreakerGameRoom* room = Room();
    const std::vector<int> code = room->GetCode();
    std::vector<int> wrong = code;
    // Only the last digit differs, moved on by one with wrap-round: 9 becomes 0.
    wrong[4] = (wrong[4] + 1) % 10;
    Type({wrong[0], wrong[1]});
    EXPECT_EQ(room->GetEntry().size(), 2u);
    // Clear empties the entry.
    Click(kKeyCentres[10].mX, kKeyCentres[10].mY);
    EXPECT_TRUE(room->GetEntry().empty());
    EXPECT_EQ(Count(SOUND_CODE_BREAKER_CLEAR), 1);
    Type(wrong);
    EXPECT_EQ(room->GetState(), CodeBreakerGameRoom::Revealing);
    // Clicks during the reveal do nothing; each place takes 76 ticks.
    Type({1, 2, 3});
    // After one place's 76 ticks, only the first verdict is shown.
    Step(76);
    EXPECT_EQ(room->GetRevealIndex(), 1);
    EXPECT_EQ(room->GetVerdict()[0].mAlpha, 255);
    EXPECT_EQ(room->GetVerdict()[1].mAlpha, 0);
    // The other four places end the reveal: the entry is emptied, places 0 to 3 are right and
    // place 4 wrong, sounding four correct and one incorrect.
    Step(4 * 76);
    EXPECT_EQ(room->GetState(), CodeBreakerGameRoom::Entering);
    EXPECT_TRUE(room->GetEntry().empty());
    EXPECT_FALSE(room->IsRightPlace(4));
    EXPECT_TRUE(room->IsRightPlace(0));
    EXPECT_EQ(Count(SOUND_CODE_BREAKER_NUMBER_CORRECT), 4);
    EXPECT_EQ(Count(SOUND_CODE_BREAKER_NUMBER_INCORRECT), 1);

    Guess(code);
    EXPECT_EQ(room->GetState(), CodeBreakerGameRoom::Opened);
    EXPECT_TRUE(room->GetDisplay()->FindSprite("GreenSpark")->IsVisible());
    EXPECT_EQ(Count(SOUND_CODE_BREAKER_SPARKS), 1);
    // The clear key is dead now; any click completes the room, once.
    EXPECT_EQ(mServices.mCompletions, 0);
    // The first click, even outside the keypad, completes; the click on clear after it reports
    // nothing more.
    Click(10, 10);
    Click(kKeyCentres[10].mX, kKeyCentres[10].mY);
    EXPECT_EQ(mServices.mCompletions, 1);
}

// A player that keeps only the codes that agree with every verdict seen, and guesses the first.
TEST_F(CodeBreakerGameRoomTest, AScriptedPlayerBreaksSeededCodes)
{
    for (uint32_t seed : {1u, 2u, 3u})
    {
        Lumo::SeedGlobalRandom(seed);
        CodeBreakerGameRoom* room = Room();
        std::vector<std::vector<int>> candidates;
        for (int n = 0; n < 100000; ++n)
            candidates.push_back({n / 10000, n / 1000 % 10, n / 100 % 10, n / 10 % 10, n % 10});
        int guesses = 0;
        // The cap of 20 guesses ends the loop if the lock stays shut, so the EXPECT below names
        // the seed.
        while (room->GetState() != CodeBreakerGameRoom::Opened && guesses < 20)
        {
            // The first candidate left is guessed, and after its reveal the verdict on display is
            // read back as letters.
            const std::vector<int> guess = candidates.front();
            Guess(guess);
            ++guesses;
            std::string seen;
            for (const Lumo::Color& c : room->GetVerdict())
                seen += Verdict(c);
            std::vector<std::vector<int>> left;
            // Only candidates that would have drawn the same letters against this guess are kept.
            for (const auto& candidate : candidates)
                if (Verdicts(candidate, guess) == seen)
                    left.push_back(candidate);
            candidates.swap(left);
        }
        EXPECT_EQ(room->GetState(), CodeBreakerGameRoom::Opened) << "seed " << seed;
        // Each room is completed by one click, so the three seeds give three completions on the
        // shared counter.
        Click(1, 1);
    }
    EXPECT_EQ(mServices.mCompletions, 3);
}

TEST_F(CodeBreakerGameRoomTest, DamagedLayoutsNeverCrashAndTheSkipButtonStillEnds)
{
    std::vector<std::string> names = {"StoryOverlay", "GreenSpark", "GameLayer", "Mouse"};
    for (int i = 1; i <= 5; ++i)
        for (const char* prefix : {"LastTry", "CurrentEntry", "LED"})
            names.push_back(prefix + std::to_string(i));
    // Each name in turn is left out; the room then gets seeded random play with seed 46 and must
    // still end.
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        WriteLayout(name);
        ExpectRandomPlayEnds(std::make_unique<CodeBreakerGameRoom>(), 46, MiniGameTest::kRandomClickTicks);
    }
}
