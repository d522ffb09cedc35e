#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include "support/AdoptedChildren.h"
#include "support/CapturedStderr.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace Platform;

TEST(Clipboard, TextGoesOutAsUtf8AndComesBackAsWindows1252)
{
    ASSERT_TRUE(SetClipboardText("caf\xE9 \x80 \x93ok\x94"));
    char* raw = SDL_GetClipboardText();
    ASSERT_NE(raw, nullptr);
    EXPECT_STREQ(raw, "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cok\xE2\x80\x9D");
    SDL_free(raw);
    EXPECT_EQ(GetClipboardText(), "caf\xE9 \x80 \x93ok\x94");

    // Another program's text: what has no byte is dropped.
    ASSERT_EQ(SDL_SetClipboardText("a\xE4\xB8\xAD" "b\xC3\xBC"), 0);
    EXPECT_EQ(GetClipboardText(), "ab\xFC");

    // Text ends at its first zero byte.
    ASSERT_TRUE(SetClipboardText(std::string("ab\0cd", 5)));
    EXPECT_EQ(GetClipboardText(), "ab");
    ASSERT_TRUE(SetClipboardText(""));
    EXPECT_EQ(GetClipboardText(), "");
}

class MessageBoxTest : public testing::Test
{
protected:
    void TearDown() override { unsetenv("LUMO_MESSAGEBOX_ANSWERS"); }
};

TEST_F(MessageBoxTest, AnswersFromTheScriptInTurn)
{
    setenv("LUMO_MESSAGEBOX_ANSWERS", "6, 1,no,cancel,4", 1);
    TestSupport::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(nullptr, "Save the game?", "Caf\xE9", MB_YESNO | MB_ICONQUESTION), IDYES);
    const std::string printed = TestSupport::GetCapturedStderr();
    EXPECT_NE(printed.find("Caf\xC3\xA9"), std::string::npos);
    EXPECT_NE(printed.find("Save the game?"), std::string::npos);
    EXPECT_NE(printed.find("[Yes No] -> Yes (6)"), std::string::npos) << printed;

    EXPECT_EQ(ShowMessageBox(nullptr, "Done", "Note", MB_OK), IDOK);
    EXPECT_EQ(ShowMessageBox(nullptr, "Quit?", "Q", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, "Again?", "Q", MB_RETRYCANCEL), IDCANCEL);
    // Retry is not a button of a yes/no box: the default button answers.
    EXPECT_EQ(ShowMessageBox(nullptr, "Sure?", "Q", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // The script is used up: default buttons from now on.
    EXPECT_EQ(ShowMessageBox(nullptr, "More?", "Q", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(ShowMessageBox(nullptr, "More?", "Q", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3), IDIGNORE);
    // A default beyond the buttons falls back to the first.
    EXPECT_EQ(ShowMessageBox(nullptr, "More?", "Q", MB_YESNO | MB_DEFBUTTON3), IDYES);

    // A new script starts from its beginning.
    setenv("LUMO_MESSAGEBOX_ANSWERS", "2", 1);
    EXPECT_EQ(ShowMessageBox(nullptr, "Go?", "Q", MB_OKCANCEL), IDCANCEL);
}

TEST_F(MessageBoxTest, WithoutADesktopTheDefaultButtonAnswers)
{
    unsetenv("LUMO_MESSAGEBOX_ANSWERS");
    // The tests run on SDL's dummy video driver: nothing could be shown.
    TestSupport::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(nullptr, "Fatal", "FATAL ERROR", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(ShowMessageBox(nullptr, "Continue?", "Q", MB_YESNO | MB_DEFBUTTON2), IDNO);
    const std::string printed = TestSupport::GetCapturedStderr();
    EXPECT_NE(printed.find("FATAL ERROR"), std::string::npos);
}

pid_t ForkSleeper()
{
    const pid_t child = fork();
    if (child == 0)
        for (;;)
            pause();
    return child;
}

// A box on the desktop runs in a process forked by the thread that shows it, which waits for it;
// the stand-in does the same. Closing ends that process and no other, and later boxes answer as
// closed without being shown.
TEST_F(MessageBoxTest, ClosingEndsTheOpenBoxAndAnswersLaterOnesAtOnce)
{
    std::promise<void> opened;
    std::atomic<int> endedBy{0};
    std::atomic<int> shown{0};
    SetMessageBoxStandIn([&]() {
        ++shown;
        const pid_t box = ForkSleeper();
        opened.set_value();
        int status = 0;
        waitpid(box, &status, 0);
        endedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return -1;
    });
    pid_t older = 0;
    int answer = 0;
    std::thread shower([&]() {
        older = ForkSleeper();  // a process of the same thread that is no box
        answer = ShowMessageBox(nullptr, "Quit?", "Q", MB_YESNOCANCEL);
    });
    opened.get_future().wait();
    CloseMessageBoxes();
    shower.join();
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(endedBy, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(older, &status, WNOHANG), 0);  // still running
    kill(older, SIGKILL);
    waitpid(older, &status, 0);

    const struct
    {
        unsigned flags;
        int answer;
    } later[] = {{MB_OK, IDOK}, {MB_YESNO | MB_DEFBUTTON2, IDNO}, {MB_RETRYCANCEL, IDCANCEL}};
    for (const auto& c : later)
        EXPECT_EQ(ShowMessageBox(nullptr, "Again?", "Q", c.flags), c.answer) << c.flags;
    EXPECT_EQ(ShowMessageBoxButtons(nullptr, "Pick", "Q", {"One", "Two"}, 1, MB_ICONERROR), -1);
    EXPECT_EQ(shown, 1);
    SetMessageBoxStandIn({});
}

TEST(Shell, AcceptsOnlyWebAddresses)
{
    struct Case { const char* mUrl; bool mAccepted; };
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/path?q=1&r=2#top", true},
        {"HTTPS://Example.com/", true},
        {"http://host:8080/a;b$(c)`d`", true},  // harmless: never seen by a shell
        {"http://caf\xE9.example/", true},
        {"", false},
        {"example.com", false},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"http://", false},
        {"https:///path", false},
        {"http:/example.com", false},
        {"http://example.com/a b", false},
        {"http://example.com/\nrm", false},
        {"http://example.com/\x7F", false},
        {" http://example.com", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWebAddress(c.mUrl), c.mAccepted) << c.mUrl;
}

class ShellTest : public testing::Test
{
protected:
    void TearDown() override { SetWebPageOpener("xdg-open"); }

    // An opener that writes its argument count and arguments beside itself, in "<opener>.args".
    std::string WriteOpener()
    {
        const std::string opener = mFolder.WriteFile("opener", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.args\"\n");
        EXPECT_EQ(chmod(opener.c_str(), 0755), 0);
        return opener;
    }

    TestSupport::TempFolder mFolder;
    // The openers run detached: they are waited for as children of the test.
    TestSupport::AdoptedChildren mOpeners;
};

TEST_F(ShellTest, PassesTheAddressAsOneArgumentWithoutAShell)
{
    const std::string opener = WriteOpener();
    SetWebPageOpener(opener);
    // A shell would make the marker in the opener's working folder, this test's folder.
    TestSupport::ScopedWorkingFolder cwd(mFolder.Path());
    ASSERT_TRUE(cwd.Entered());
    ASSERT_TRUE(OpenWebPage("https://example.com/?a=1&b=$(touch${IFS}pwned);touch${IFS}pwned|caf\xE9"));
    EXPECT_EQ(mOpeners.WaitForAll(), 1);
    EXPECT_EQ(TestSupport::TempFolder::ReadFile(opener + ".args"),
              "1|https://example.com/?a=1&b=$(touch${IFS}pwned);touch${IFS}pwned|caf\xC3\xA9|");
    struct stat st;
    EXPECT_NE(stat((mFolder / "pwned").c_str(), &st), 0);
}

TEST_F(ShellTest, RefusedAddressesAndMissingOpenersFail)
{
    SetWebPageOpener(WriteOpener());
    EXPECT_FALSE(OpenWebPage("file:///etc/passwd"));
    EXPECT_FALSE(OpenWebPage("C:\\Program Files\\readme.txt"));
    EXPECT_EQ(mOpeners.WaitForAll(), 0);  // nothing was started

    SetWebPageOpener(mFolder / "no-such-opener");
    EXPECT_FALSE(OpenWebPage("https://example.com/"));
}
} // namespace
