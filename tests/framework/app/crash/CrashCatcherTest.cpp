/*
 * Checks the crash catcher end to end by faulting inside forked children. RunCrashingChild forks,
 * installs the handlers afresh in a chosen working folder and sends standard error to a file. Each
 * test then reads back crash.txt, the logged message boxes and the exit status. The faults cover a
 * null write, a hardware divide, a trap, a stack overflow, abort and an uncaught exception, on the
 * main thread or another thread. Further tests check the report's layout, the application's hooks,
 * a demo closed at the crash, the multipart upload to a loopback server, and how map-file symbols
 * resolve.
 */
#include "framework/app/TestApp.h"
#include "framework/app/crash/CrashCatcher.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Crash.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "platform/Thread.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using TestSupport::TempFolder;

// Faults made on purpose, out of the sanitizers' sight so that the hardware raises them.
__attribute__((noinline, no_sanitize("undefined", "address"))) void CrashByNullWrite()
{
    *reinterpret_cast<volatile int*>(static_cast<uintptr_t>(16)) = 1;
}

// The division is the processor's own: the sanitizer would check one written in C++.
__attribute__((noinline)) int CrashByDivide(int zero)
{
    // The dividend sits in eax through the "+a" constraint, so the asm reads it and writes the
    // quotient back there.
    int result = 100;
    // cltd sign-extends eax into edx, and idivl then divides edx:eax by the register; with zero it
    // raises the processor's divide error, which arrives as SIGFPE. edx is clobbered, hence its
    // listing.
    asm volatile("cltd; idivl %1" : "+a"(result) : "r"(zero) : "edx");
    return result;
}

__attribute__((noinline)) void CrashByIllegalInstruction()
{
    // Emits a trapping instruction, which the tests expect to arrive as SIGILL.
    __builtin_trap();
}

__attribute__((noinline, no_sanitize("address"))) int CrashByRecursion(int depth)
{
    // The volatile 512-byte frame, written and read after the call, keeps each call's frame alive,
    // so the stack runs out after a bounded depth.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    // The addition after the recursive call stops it being a tail call, so the recursion cannot
    // become a loop.
    return CrashByRecursion(depth + 1) + frame[0];
}

__attribute__((noinline)) void Throw()
{
    throw std::runtime_error("boom");
}

void CrashByThrow() noexcept
{
    // Throw's exception leaves a noexcept function, so the language calls std::terminate, which
    // the case expects to end as SIGABRT.
    Throw();
}

// Everything a crashed child leaves behind.
struct CrashOutcome
{
    // Set from WTERMSIG only when the child was ended by a signal.
    int mSignal = 0;  // the signal that ended the child; 0 when it exited
    // Stays -1 when the child was ended by a signal. 90 means chdir failed, 91 means the body
    // returned without a crash.
    int mExitCode = -1;  // when it exited
    pid_t mProcess = 0;  // also the id of its main thread
    std::string mCrashText;
    std::string mLog;  // standard error: the boxes shown and their answers
    std::string mFolder;
};

// Runs the body in a child process whose working folder is the given one, where the handlers are
// installed afresh: the report is made there. Children are waited for a bounded time.
CrashOutcome RunCrashingChild(const TempFolder& folder, const std::function<void()>& body,
                              const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    // In the child, steps run in order: chdir first, so the report lands in the folder; the
    // handlers installed fresh; stderr redirected; the environment reset. Only then do the case's
    // own variables override the reset values.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // _exit skips the parent's atexit handlers and static destructors, which the forked copy
        // would otherwise run a second time.
        if (::chdir(folder.Path().c_str()) != 0)
            ::_exit(90);
        // Removes any handlers the forked test process already had before installing the catcher's
        // own.
        Platform::UninstallCrashHandlers();
        Lumo::CrashCatcher::Install();
        const std::string log = folder / "stderr.txt";
        // The message boxes log to stderr, so this file becomes mLog.
        std::freopen(log.c_str(), "w", stderr);
        ::unsetenv("LUMO_CRASH_REPORT_HOST");
        ::setenv("LUMO_MESSAGEBOX_ANSWERS", "", 1);
        ::setenv("LUMO_DIALOG_ANSWERS", "", 1);
        // Case variables are applied after the defaults, so they replace the empty answer lists
        // and the unset host.
        for (const auto& variable : environment)
            ::setenv(variable.first.c_str(), variable.second.c_str(), 1);
        body();
        ::_exit(91);  // no crash
    }
    // The parent polls every 10 ms while the loop counts milliseconds, so a child gets 60000 ms
    // before it is killed.
    CrashOutcome outcome;
    outcome.mProcess = child;
    int status = 0;
    for (int waited = 0; waited < 60000 && ::waitpid(child, &status, WNOHANG) == 0; waited += 10)
        ::usleep(10000);
    // A child already reaped in the loop makes this call return -1, not 0, and status keeps the
    // loop's value. Only a child still running is killed and then waited for.
    if (::waitpid(child, &status, WNOHANG) == 0)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    // WIFSIGNALED and WIFEXITED exclude each other, so exactly one of mSignal and mExitCode
    // carries the ending.
    outcome.mSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The report is read from the start folder the child was given, whatever folder the child
    // later moved to.
    outcome.mCrashText = TempFolder::ReadFile(folder / "crash.txt");
    outcome.mLog = TempFolder::ReadFile(folder / "stderr.txt");
    return outcome;
}

// Each case gives the fault, a regular expression for the start of crash.txt and the signal the
// exit code must name.
TEST(CrashCatcherTest, EveryKindOfFaultOnAnyThreadLeavesItsCrashText)
{
    LumoTest::ScopedUserFolders folders;
    struct Case
    {
        const char* name;
        std::function<void()> crash;
        const char* firstLine;
        int signal;
    };
    // Runs the fault on a separate thread. Join is reached only if the fault does not end the
    // process, and then the child exits 91, which fails the exit-code check.
    const auto onThread = [](void (*fault)()) {
        return [fault]() {
            Platform::Thread thread;
            thread.Start(fault);
            thread.Join();
        };
    };
    // The first case reaches the fault through the application's "-crash" command-line parameter
    // rather than a direct call.
    const std::vector<Case> cases = {
        {"-crash", []() { LumoTest::TestApp(Platform::SystemClock()).HandleCmdLineParam("-crash", ""); },
         "Exception: Access Violation \\(code 0xc0000005\\) at address [0-9A-F]{8,} in thread ", SIGSEGV},
        {"null write", &CrashByNullWrite, "Exception: Access Violation \\(code 0xc0000005\\) at address ", SIGSEGV},
        {"divide by zero", []() { CrashByDivide(0); }, "Exception: Integer Divide by Zero \\(code 0xc0000094\\) ", SIGFPE},
        {"illegal instruction", &CrashByIllegalInstruction, "Exception: Illegal Instruction \\(code 0xc000001d\\) ", SIGILL},
        {"stack overflow", []() { CrashByRecursion(0); }, "Exception: Stack Overflow \\(code 0xc00000fd\\) ", SIGSEGV},
        {"abort", []() { std::abort(); }, "Unknown exception: \\(code 0xc0000409\\) at address ", SIGABRT},
        {"uncaught exception", &CrashByThrow,
         "Unknown exception: \\(code 0xe06d7363\\) at address [0-9A-F]+ in thread [0-9A-F]+\r\nThrown: std::runtime_error: boom", SIGABRT},
        {"null write on a thread", onThread(&CrashByNullWrite), "Exception: Access Violation \\(code 0xc0000005\\) ", SIGSEGV},
        {"stack overflow on a thread", onThread([]() { CrashByRecursion(0); }),
         "Exception: Stack Overflow \\(code 0xc00000fd\\) ", SIGSEGV},
        {"uncaught exception on a thread", onThread(&CrashByThrow), "Unknown exception: \\(code 0xe06d7363\\) ", SIGABRT},
    };
    // A fresh TempFolder per case keeps one child's crash.txt and stderr.txt from being read by
    // the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Each case's exit code must be 128 plus the case's signal, as a shell reports a signal
        // death, even though the process exited normally.
        const CrashOutcome outcome = RunCrashingChild(folder, c.crash);
        // The crash window replaces the system's report: no signal ends the process, a failure
        // code that names it does.
        EXPECT_EQ(outcome.mSignal, 0);
        EXPECT_EQ(outcome.mExitCode, 128 + c.signal);
        // Anchored with "^" so the expected exception line must be the very first text of the
        // report.
        EXPECT_TRUE(std::regex_search(outcome.mCrashText, std::regex(std::string("^") + c.firstLine)))
            << outcome.mCrashText;
        // On Linux the main thread's id equals the process id, formatted in hex: a child with pid
        // 4660 gives " in thread 1234\r\n".
        const std::string mainThread = Lumo::FormatString(" in thread %X\r\n", static_cast<unsigned>(outcome.mProcess));
        // The main thread is named exactly when the case's name lacks "thread", so faults on a
        // Platform::Thread must name another id.
        EXPECT_EQ(outcome.mCrashText.find(mainThread) != std::string::npos, std::string(c.name).find("thread") == std::string::npos);
        // The layout: module, logical address, stack, registers, system.
        EXPECT_TRUE(std::regex_search(outcome.mCrashText,
                                      std::regex("\r\nModule: [^\r]*\r\nLogical Address: [0-9A-F]{4}:[0-9A-F]{8}\r\n\r\n")))
            << outcome.mCrashText;
        // The register dump must be followed by a blank line and then the system line.
        EXPECT_TRUE(std::regex_search(outcome.mCrashText,
                                      std::regex("\r\n\r\nRAX:[0-9A-F]{16} RBX:[0-9A-F]{16} [^]*\r\nRIP:[0-9A-F]{16} RSP:"
                                                 "[0-9A-F]{16}  RBP:[0-9A-F]{16}\r\nCS:[0-9A-F]{4} [^]*\r\nFlags:[0-9A-F]{8,}"
                                                 "\r\n\r\nSystem Ver: Linux ")))
            << outcome.mCrashText;
        // No server is configured: the window offers only to close.
        EXPECT_NE(outcome.mLog.find("[message box] Fatal Error!\nAn unexpected error has occured!\n\n"), std::string::npos)
            << outcome.mLog;
        // With the answer list empty, the window's only button, Close Now, is taken.
        EXPECT_NE(outcome.mLog.find("[Close Now] -> Close Now (1)"), std::string::npos) << outcome.mLog;
    }
}

// A program that changes into its data folder after it started (as the game does) keeps its
// reports out of it: crash.txt goes to the folder it was started from.
TEST(CrashCatcherTest, TheReportGoesToTheFolderTheProgramStartedIn)
{
    LumoTest::ScopedUserFolders folders;
    TempFolder folder;
    const std::string data = folder / "data";
    std::filesystem::create_directories(data);
    const CrashOutcome outcome = RunCrashingChild(folder, [&data]() {
        // If the working folder cannot be changed, exit code 92 fails the signal check instead of
        // giving a false pass.
        if (!Platform::SetWorkingFolder(data))
            ::_exit(92);
        CrashByNullWrite();
    });
    EXPECT_EQ(outcome.mExitCode, 128 + SIGSEGV);
    EXPECT_EQ(outcome.mCrashText.rfind("Exception: Access Violation", 0), 0u) << outcome.mCrashText;
    // crash.txt was already read from the start folder, and this line confirms no copy went to the
    // data folder.
    EXPECT_FALSE(std::filesystem::exists(data + "/crash.txt"));
}

TEST(CrashCatcherTest, TheStackNamesTheFunctionsOfTheProgram)
{
    TempFolder folder;
    const CrashOutcome outcome = RunCrashingChild(folder, &CrashByNullWrite);
    // The module line names the test executable itself, so the running test binary must keep that
    // name.
    EXPECT_NE(outcome.mCrashText.find("\r\nModule: test_framework_app\r\n"), std::string::npos) << outcome.mCrashText;
    // Each stack frame is a 16-digit address, then the demangled function name and a hex
    // displacement.
    EXPECT_TRUE(std::regex_search(outcome.mCrashText, std::regex("\r\n[0-9A-F]{16} \\(anonymous namespace\\)::CrashByNullWrite\\(\\)\\+[0-9A-F]+\r\n")))
        << outcome.mCrashText;
}

class FailingHooksApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;
    // With mFailInfo set, the report's information hook faults a second time while the first crash
    // is still being handled.
    std::string GetCrashInfo() override
    {
        if (mFailInfo)
            CrashByNullWrite();
        return TestApp::GetCrashInfo();
    }
    // With mFailFields set, the fields hook never returns, so the catcher has to finish without
    // it.
    void GetCrashReportFields(std::map<std::string, std::string>&) override
    {
        if (mFailFields)
            for (;;)
                Platform::SleepMs(100);
    }
    bool mFailInfo = false;
    bool mFailFields = false;
};

// The application's hooks add their texts; one that faults or hangs loses only its own text.
TEST(CrashCatcherTest, TheApplicationsHooksAddTextsAndCannotLoseTheReport)
{
    LumoTest::ScopedUserFolders folders;
    struct Case
    {
        const char* name;
        bool failInfo;
        bool failFields;
        bool infoShown;
    };
    // Only the faulting information hook hides the Product block. A hanging fields hook still lets
    // the information show.
    for (Case c : {Case{"hooks work", false, false, true}, Case{"information faults", true, false, false},
                   Case{"fields hang", false, true, true}})
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const CrashOutcome outcome = RunCrashingChild(folder, [&]() {
            FailingHooksApp app(Platform::SystemClock());
            app.mProductName = "Crash Test";
            app.mFailInfo = c.failInfo;
            app.mFailFields = c.failFields;
            CrashByNullWrite();
        });
        EXPECT_EQ(outcome.mExitCode, 128 + SIGSEGV);
        EXPECT_EQ(outcome.mCrashText.rfind("Exception: Access Violation", 0), 0u) << outcome.mCrashText;
        // The Product block follows a blank line, after the earlier sections of the report.
        EXPECT_EQ(outcome.mCrashText.find("\r\n\r\nProduct: Crash Test\r\nVersion: ") != std::string::npos, c.infoShown)
            << outcome.mCrashText;
    }
}

// Writes down every input the widget tree receives.
struct KeyLoggingWidgetManager : Lumo::WidgetManager
{
    using WidgetManager::WidgetManager;
    bool KeyDown(int key) override
    {
        // The cast holds only while the manager is built with an application as its host, as the
        // demo test does with &player.
        const auto* app = static_cast<Lumo::LumoAppBase*>(mApp);  // the manager's host is the application
        mLog += Lumo::FormatString("@%d key %d; ", app->mUpdateCount, key);
        return true;
    }
    std::string mLog;
};

// The child records three key presses and then crashes at update 77, beyond the last key. The
// closed demo must still read to length 77 and replay the keys at their updates.
TEST(CrashCatcherTest, ADemoRecordedUpToTheCrashIsClosedAndPlays)
{
    LumoTest::ScopedUserFolders folders;
    TempFolder folder;
    const std::string demo = folder / "session.dmo";
    const CrashOutcome outcome = RunCrashingChild(folder, [&]() {
        LumoTest::TestApp app(Platform::SystemClock());
        app.mProductVersion = "1.0";
        app.mDemoFileName = demo;
        app.mRecordingDemo = true;
        Lumo::AppMessage key;
        key.mMessage = Lumo::WM_KEYDOWN;
        for (int update : {3, 40, 41})
        {
            app.mUpdateCount = update;
            key.mWParam = 'A' + update % 26;
            app.DemoRecordMessage(key);
        }
        app.mUpdateCount = 77;  // a gap the closing command must bridge
        CrashByNullWrite();
    });
    ASSERT_NE(outcome.mCrashText.find("Access Violation"), std::string::npos);

    Platform::FakeClock clock(1000);
    LumoTest::TestApp player(clock);
    auto widgets = std::make_unique<KeyLoggingWidgetManager>(&player);
    KeyLoggingWidgetManager& log = *widgets;
    player.mWidgetManager = std::move(widgets);
    player.mProductVersion = "1.0";
    player.mDemoFileName = demo;
    std::string error;
    ASSERT_TRUE(player.ReadDemoFile(&error)) << error;
    EXPECT_EQ(player.mDemoLength, 77);
    player.mPlayingDemo = true;
    for (int update = 0; update <= 77; ++update)
    {
        player.mUpdateCount = update;
        player.DemoPlaybackStep();
    }
    EXPECT_EQ(log.mLog, "@3 key 68; @40 key 79; @41 key 80; ");
    EXPECT_FALSE(player.mDemoNextIsMouse);
    EXPECT_EQ(player.mDemoNextKind, 31);
    EXPECT_EQ(player.mDemoLastUpdate, 77);
    EXPECT_TRUE(player.DemoStreamEnded());
}

// The hook inserts zeta before alpha. The upload lists alpha first, so the report's field order
// follows the std::map's key order, not insertion order.
class ReportingApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;
    void GetCrashReportFields(std::map<std::string, std::string>& fields) override
    {
        fields["zeta"] = "last";
        fields["alpha"] = "first";
    }
    // The attachment named by the test does not exist, so the demofile part of the upload is sent
    // empty.
    std::string GetCrashAttachmentFile() override { return mAttachment; }
    std::string mAttachment;
};

// With a server configured the user sends the report, sees what goes and agrees to the
// attachment; the first connection fails and a retry sends the whole report.
TEST(CrashCatcherTest, AnAgreedReportArrivesByteForByteAfterARetry)
{
    LumoTest::ScopedUserFolders folders;
    TempFolder folder;
    // Two scripted connections: the first fails, and the second answers 200 with the body "ok".
    // Only one complete request is recorded.
    TestSupport::LoopbackServer server({{"", false, true}, {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    const CrashOutcome outcome = RunCrashingChild(
        folder,
        [&]() {
            ReportingApp app(Platform::SystemClock());
            app.mProductName = "Crash Test";
            app.mProductVersion = "2.5";
            app.mAttachment = folder / "no such file.dmo";
            CrashByNullWrite();
        },
        {{"LUMO_CRASH_REPORT_HOST", host}, {"LUMO_MESSAGEBOX_ANSWERS", "Send Report,yes,retry"},
         {"LUMO_DIALOG_ANSWERS", "ok=It broke while saving"}});
    // The answers run in order: Send Report at the crash window, yes for the attachment, and retry
    // after the Connection Failed box. The dialog answer supplies the user's text.
    EXPECT_NE(outcome.mLog.find("[Send Report Close Now] -> Send Report (1)"), std::string::npos) << outcome.mLog;
    EXPECT_NE(outcome.mLog.find("[message box] Connection Failed\nFailed to connect to server.\n"), std::string::npos);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_FALSE(outcome.mCrashText.empty());
    // The error text sent is the crash text without its final character.
    const std::string errorText = outcome.mCrashText.substr(0, outcome.mCrashText.size() - 1);
    // 17 is the length of "Logical Address: ", and the next 13 characters are the four-digit
    // section, the colon and the eight-digit offset.
    const size_t at = errorText.find("Logical Address: ") + 17;
    const std::string title = "Exception at " + errorText.substr(at, 13);
    const std::string b = "---------------------------7d3e1f30eec";
    const auto part = [&](const std::string& name, const std::string& value) {
        return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    // Part order: the hook's fields in key order, then product, version, user text, error title
    // and text, and last the empty file part.
    const std::string body = part("alpha", "first") + part("zeta", "last") + part("prod", "Crash Test") +
                             part("version", "2.5") + part("usertext", "It broke while saving") +
                             part("errortitle", title) + part("errortext", errorText) + "--" + b +
                             "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"hollin.dmo\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n\r\n--" + b + "--\r\n";
    // Content-Length counts only the body, so any change to a part changes the header too.
    const std::string expected = "POST /grandio_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + b +
                                 "\r\nUser-Agent: Mozilla/4.0 (compatible; hollin)\r\nHost: " + host +
                                 "\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body;
    EXPECT_EQ(requests[0], expected);
}

TEST(CrashCatcherTest, MapFileNamesReplaceLogicalAddresses)
{
    const std::string map =
        " Address         Publics by Value              Rva+Base       Lib:Object\r\n"
        "\r\n"
        " 0001:00000100       _ZN4Lumo3FooEv             00401100 f   foo.o\r\n"
        " 0001:00000200       main                       00401200 f   main.o\r\n"
        " 0003:00000000       _ZN4Lumo5gDataE            00403000     foo.o\r\n"
        " 0001:0000zz00       broken                     00401300 f   foo.o\r\n"
        "\r\n"
        "Line numbers for foo.o(src/foo.cpp) segment .text\r\n"
        "\r\n"
        "    12 0001:00000100    13 0001:00000108    14 0001:00000118    99 0002:00000000\r\n";
    struct Case
    {
        const char* text;
        const char* resolved;
    };
    for (Case c : {Case{"Logical Address: 0001:00000100\r\n", "Logical Address: Lumo::Foo()\r\n    src/foo.cpp line 12 +0x0\r\n"},
                   Case{"x 0001:00000110 y", "x Lumo::Foo()+0x10\r\n    src/foo.cpp line 13 +0x8 y"},
                   Case{"0001:00000204", "main+0x4\r\n    src/foo.cpp line 14 +0xEC"},
                   Case{"0001:000000FF", "0001:000000FF"},  // below the section's first symbol
                   Case{"0002:00000010", "0002:00000010"},  // a section without symbols
                   Case{"RAX:0001 Module: a", "RAX:0001 Module: a"}})
    {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        Lumo::CrashCatcher::LookupMapFileSymbol(text, map);
        EXPECT_EQ(text, c.resolved);
    }
}
// The map file the tool writes from the program's symbols names the same places the crash text
// gives: a function's own logical address resolves to its bare name, 16 bytes on to "+0x10".
TEST(CrashCatcherTest, TheProgramsOwnMapResolvesItsCrashAddresses)
{
    std::vector<Platform::ModuleSymbol> symbols;
    // Reads the symbols of the running executable itself, so the map built below matches this very
    // build.
    ASSERT_TRUE(Platform::ListModuleSymbols("/proc/self/exe", &symbols));
    const std::string memoryMap = TempFolder::ReadFile("/proc/self/maps");
    Platform::CodeLocation where;
    // LocateCode turns Throw's runtime address into a section, an offset and a symbol, using the
    // process's own memory map.
    ASSERT_TRUE(Platform::LocateCode(memoryMap, reinterpret_cast<uint64_t>(&Throw), &where));
    EXPECT_EQ(where.mSymbol, "(anonymous namespace)::Throw()");
    EXPECT_EQ(where.mDisplacement, 0u);

    std::string map;
    // Names holding a space, or of 4000 characters or more, are left out of the generated map.
    for (const Platform::ModuleSymbol& symbol : symbols)
        if (symbol.mName.find(' ') == std::string::npos && symbol.mName.size() < 4000)
            map += Lumo::FormatString(" %04X:%08X       %s f\r\n", symbol.mSection, static_cast<unsigned>(symbol.mOffset),
                                      symbol.mName.c_str());
    // Two addresses, Throw's own and 16 bytes past it, check the bare name and the "+0x10" form on
    // the same symbol.
    std::string text = Lumo::FormatString("Logical Address: %04X:%08X\r\n%04X:%08X\r\n", where.mSection,
                                          static_cast<unsigned>(where.mOffset), where.mSection,
                                          static_cast<unsigned>(where.mOffset + 16));
    Lumo::CrashCatcher::LookupMapFileSymbol(text, map);
    EXPECT_EQ(text, "Logical Address: (anonymous namespace)::Throw()\r\n"
                    "(anonymous namespace)::Throw()+0x10\r\n");
}

// A crash in any test writes its crash.txt into the working folder: the one ctest gives the test
// programs lies in the build folder (of the program), never among the sources (of the sample data).
TEST(CrashCatcherTest, TestsCrashOutsideTheSources)
{
    namespace fs = std::filesystem;
    const char* sampleData = std::getenv("LUMO_SAMPLE_DATA");
    // Without the variable the sources cannot be located, so the test is skipped rather than
    // guessed.
    if (!sampleData)
        GTEST_SKIP() << "run by hand: the working folder is the runner's choice";
    // A path counts as inside a folder when its relative path is not empty and does not begin with
    // ".."; the folder itself gives "." and so counts.
    const auto inside = [](const fs::path& path, const fs::path& folder) {
        const fs::path relative = path.lexically_relative(folder);
        return !relative.empty() && *relative.begin() != "..";
    };
    const fs::path sources = fs::canonical(sampleData).parent_path();
    const fs::path build = fs::canonical("/proc/self/exe").parent_path();
    const fs::path work = fs::current_path();
    // A build folder nested within the sources still passes, since a working folder inside the
    // build folder is accepted first.
    EXPECT_TRUE(inside(work, build) || !inside(work, sources)) << work << " lies in " << sources;
}
} // namespace
