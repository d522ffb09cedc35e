// The application's small services: the command line, the developer keys, the dialogs by id,
// popups and message boxes, and what touches the desktop (clipboard, web pages, screenshots,
// whole-file reads and writes).
#include "framework/app/LumoAppBase.h"
#include "framework/app/MessageBoxFlags.h"

#include "framework/base/util/FileUtils.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/util/PerfTimer.h"
#include "framework/graphics/DDInterface.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ImageWriters.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clipboard.h"
#include "platform/ClockSource.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

static_assert(Lumo::kMsgBoxWarning == (Platform::MB_OK | Platform::MB_ICONWARNING));
static_assert(Lumo::kMsgBoxYesNoQuestion == (Platform::MB_YESNO | Platform::MB_ICONQUESTION));

namespace Lumo
{
namespace
{
constexpr int kDemoFileRead = 15;
constexpr int kDemoFileWrite = 16;

// Relative by the original's rule: no drive colon second and no separator third. A leading
// separator is absolute here too.
bool IsRelativeDemoPath(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return false;
    return !(path.size() > 1 && path[1] == ':') && !(path.size() > 2 && path[2] == '\\');
}

int ParseNumber(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The first call of the process empties the log; later calls append.
bool gFirstScreenSaverLog = true;
} // namespace

// ---------------------------------------------------------------------------------------------
// Command line

void LumoAppBase::DoParseCmdLine()
{
    ParseProcessCmdLine(Platform::ProcessCommandLine());
}

void LumoAppBase::ParseProcessCmdLine(const std::string& commandLine)
{
    mCmdLineParsed = true;
    size_t end;
    if (!commandLine.empty() && commandLine[0] == '"')
    {
        end = commandLine.find('"', 1);
        if (end == std::string::npos)
            return;  // an unclosed program name leaves nothing to read
        ++end;
    }
    else
    {
        end = commandLine.find(' ');
        if (end == std::string::npos)
            return;
    }
    const size_t space = commandLine.find(' ', end);
    if (space == std::string::npos)
        return;
    ParseCmdLine(commandLine.substr(space + 1));
}

void LumoAppBase::ParseCmdLine(const std::string& cmdLine)
{
    bool inQuote = false;
    bool inValue = false;
    std::string name;
    std::string value;
    for (size_t i = 0; i < cmdLine.size(); ++i)
    {
        const char c = cmdLine[i];
        bool ended = false;
        if (c == '"')
        {
            inQuote = !inQuote;
            ended = !inQuote;
        }
        else if (c == ' ' && !inQuote)
        {
            ended = true;
        }
        else if (c == '=')
        {
            inValue = true;
        }
        else
        {
            (inValue ? value : name) += c;
        }

        if ((ended || i + 1 == cmdLine.size()) && !name.empty())
        {
            HandleCmdLineParam(name, value);
            name.clear();
            value.clear();
            inValue = false;
        }
    }
}

void LumoAppBase::HandleCmdLineParam(const std::string& name, const std::string& value)
{
    auto absoluteDemo = [](const std::string& path) {
        return IsRelativeDemoPath(path) ? GetAppDataFolder() + path : path;
    };

    if (name == "-play")
    {
        mPlayingDemo = true;
        mRecordingDemo = false;
    }
    else if (name == "-record")
    {
        mRecordingDemo = true;
        mPlayingDemo = false;
    }
    // Numbered demos are counted, written and played in one folder: the one demos are written to.
    else if (name == "-recnum")
    {
        int keep = ParseNumber(value);
        if (keep <= 0)
            keep = 5;
        const std::string prefix = absoluteDemo(mDemoPrefix);
        const int number = GetDemoFileNumber(prefix, keep, true);
        mDemoFileName = prefix + FormatString("%d.dmo", number + 1);
        mRecordingDemo = true;
        mPlayingDemo = false;
    }
    else if (name == "-playnum")
    {
        const int back = std::max(ParseNumber(value) - 1, 0);
        const std::string prefix = absoluteDemo(mDemoPrefix);
        const int number = GetDemoFileNumber(prefix, 0, false);
        mDemoFileName = prefix + FormatString("%d.dmo", number - back);
        mPlayingDemo = true;
        mRecordingDemo = false;
    }
    else if (name == "-demofile")
    {
        mDemoFileName = absoluteDemo(value);
    }
    else if (name == "-crash")
    {
        // As an access fault would: the crash handling takes over, or the process ends.
        std::raise(SIGSEGV);
    }
    else if (name == "-screensaver")
    {
        mIsScreenSaver = true;
    }
    else if (name == "-changedir")
    {
        mStartFolder = value;
    }
    else
    {
        const std::string message = GetString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name;
        // Said on the terminal too, where whoever typed the switch looks for an answer.
        std::fprintf(stderr, "%s\n%s", message.c_str(), CmdLineUsage());
        std::fflush(stderr);
        Popup(message);
        ExitNow(1);
    }
}

const char* LumoAppBase::CmdLineUsage()
{
    return "The switches the program takes:\n"
           "  -changedir=<folder>   run in that data folder\n"
           "  -record               record a demo into -demofile (lumoapp.dmo in the player-data folder)\n"
           "  -play                 replay the demo in -demofile\n"
           "  -demofile=<file>      the demo file, relative to the player-data folder\n"
           "  -recnum[=<n>]         record into the next numbered demo, keeping the newest n (5)\n"
           "  -playnum[=<n>]        replay the n-th newest numbered demo (1)\n"
           "  -screensaver          run as a screen saver: errors go to ScrError.txt, no single copy\n"
           "  -crash                crash at once, to try the crash report\n";
}

int LumoAppBase::GetDemoFileNumber(const std::string& prefix, int keep, bool deleteOldest)
{
    const std::string prefixName = GetFileName(prefix);
    std::set<int> numbers;
    Platform::FileSearch search;
    Platform::FindEntry entry;
    const std::string pattern = NativePath(prefix + "*.dmo");
    for (bool found = search.First(pattern, entry); found; found = search.Next(entry))
    {
        int number = 0;
        if (std::sscanf(entry.mName.c_str(), (prefixName + "%d.dmo").c_str(), &number) == 1)
            numbers.insert(number);
    }
    if (numbers.empty())
        return 0;
    if (deleteOldest && static_cast<int>(numbers.size()) >= keep)
        Platform::RemoveFile(NativePath(prefix + FormatString("%d.dmo", *numbers.begin())));
    return *numbers.rbegin();
}

// ---------------------------------------------------------------------------------------------
// Developer keys

bool LumoAppBase::DebugKeyDown(int key)
{
    const bool shift = mWidgetManager->mKeyDown[Platform::VK_SHIFT];
    switch (key)
    {
    case Platform::VK_F1 + 1:  // F2: a performance timing run starts or ends
        if (!IsPerfTimingActive())
        {
            ClearUpdateBacklog();
            PerfTimerReset(false);
        }
        else
        {
            PerfTimerStop();
            MsgBox(PerfTimerReport(), "Perf Results", Platform::MB_OK);
            ClearUpdateBacklog();
        }
        return false;
    case Platform::VK_F1 + 2:  // F3: the developer overlay
        if (shift)
        {
            mShowDebugOverlay = true;
            mDebugOverlayMode = mDebugOverlayMode == 0 ? 1 : 0;
        }
        else
        {
            mShowDebugOverlay = !mShowDebugOverlay;
        }
        mWidgetManager->MarkAllDirty();
        if (mShowDebugOverlay)
            mFrameRateRestart = true;
        return false;
    case Platform::VK_F1 + 7:  // F8
        if (shift)
        {
            Set3DAcceleration(!Is3DAccelerated(), true);
            MsgBox(FormatString("3D-Mode: %s", Is3DAccelerated() ? "ON" : "OFF"), "Mode Switch", Platform::MB_OK);
        }
        else
        {
            DumpProgramInfo();
        }
        ClearUpdateBacklog();
        return true;
    case Platform::VK_F10:
        return true;
    case Platform::VK_F1 + 10:  // F11
        if (shift)
        {
            DumpImages();
            ClearUpdateBacklog();
        }
        else
        {
            TakeScreenshot();
        }
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Dialogs

Dialog* LumoAppBase::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode)
{
    Dialog* dialog = new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
    dialog->mDialogListener = this;
    return dialog;
}

Dialog* LumoAppBase::DoDialog(int id, bool modal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode)
{
    KillDialogById(id);
    Dialog* dialog = NewDialog(id, modal, header, lines, footer, buttonMode);
    AddDialog(id, dialog);
    return dialog;
}

void LumoAppBase::AddDialog(int id, Dialog* dialog)
{
    KillDialogById(id);
    if (dialog->mWidth == 0)
    {
        const int width = mWidth / 2;
        const int height = dialog->GetPreferredHeight(width);
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, height);
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    mWidgetManager->AddWidget(dialog);
    if (dialog->IsModal())
    {
        mWidgetManager->AddModalWidget(dialog);
        ModalOpen();
    }
}

void LumoAppBase::AddDialogObject(Dialog* dialog)
{
    AddDialog(dialog->mId, dialog);
}

bool LumoAppBase::KillDialogObject(Dialog* dialog)
{
    return KillDialogById(dialog->mId);
}

bool LumoAppBase::KillDialogById(int id)
{
    return KillDialog(id, true, true);
}

bool LumoAppBase::KillDialog(int id, bool removeWidget, bool deleteWidget)
{
    auto it = mDialogMap.find(id);
    if (it == mDialogMap.end())
        return false;
    Dialog* dialog = it->second;
    if (dialog->mResult == -1)
        dialog->mResult = 0;
    mDialogList.remove(dialog);
    mDialogMap.erase(it);
    if (removeWidget || deleteWidget)
        mWidgetManager->RemoveWidget(dialog);
    if (dialog->IsModal())
    {
        ModalClose();
        mWidgetManager->RemoveModalWidget(dialog);
    }
    if (deleteWidget)
        SafeDeleteWidget(dialog);
    // What the box covered lies under the mouse again: it learns so now, not at the next move.
    if (removeWidget || deleteWidget)
        mWidgetManager->RefreshMouseOver();
    return true;
}

Dialog* LumoAppBase::GetDialog(int id)
{
    auto it = mDialogMap.find(id);
    return it == mDialogMap.end() ? nullptr : it->second;
}

int LumoAppBase::GetDialogCount()
{
    return static_cast<int>(mDialogMap.size());
}

// ---------------------------------------------------------------------------------------------
// Popups and message boxes

int LumoAppBase::MsgBoxWide(const WString& text, const WString& caption, unsigned flags)
{
    return MsgBox(WideToString(text), WideToString(caption), flags);
}

int LumoAppBase::MsgBox(const std::string& text, const std::string& caption, unsigned flags)
{
    if (mIsScreenSaver)
    {
        LogScreenSaverError(text);
        return Platform::IDOK;
    }
    BeginPopup();
    const int answer = Platform::ShowMessageBox(mHWnd, text, caption, flags);
    EndPopup();
    return answer;
}

void LumoAppBase::TellWriteFailure(const std::string& text)
{
    // A replay writes nothing of its own; a start that was turned away has told why, and the
    // settings it could not keep are no news.
    if (mPlayingDemo || (mShutdown && !mInitialized))
        return;
    std::fprintf(stderr, "%s\n", text.c_str());
    // What is lost as the program ends is lost for good: the run did not end well.
    if (mShutdown)
        mRunFailed = true;
    // Several stores written at one moment (the end, above all) fail alike: told once.
    const std::string told = FormatString("%d ", mUpdateCount) + text;
    if (told == mLastWriteFailure)
        return;
    mLastWriteFailure = told;
    MsgBox(text, mTitle, kMsgBoxWarning);
}

void LumoAppBase::NoteStoreWrite(const std::string& store, bool written)
{
    if (mPlayingDemo || (mShutdown && !mInitialized))
        return;
    std::lock_guard<std::mutex> lock(mStoreLock);
    if (written)
        mLostStores.erase(store);
    else
        mLostStores.insert(store);
}

void LumoAppBase::ForgetStoresIn(const std::string& folder)
{
    if (folder.empty())
        return;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    std::lock_guard<std::mutex> lock(mStoreLock);
    auto it = mLostStores.lower_bound(prefix);
    while (it != mLostStores.end() && it->compare(0, prefix.size(), prefix) == 0)
        it = mLostStores.erase(it);
}

bool LumoAppBase::StoreLost() const
{
    std::lock_guard<std::mutex> lock(mStoreLock);
    return !mLostStores.empty();
}

void LumoAppBase::PopupWide(const WString& text)
{
    Popup(WideToString(text));
}

void LumoAppBase::Popup(const std::string& text)
{
    // A popup tells an error the run met. It does not end the program, but the run is no
    // success, however it is ended.
    mRunFailed = true;
    const bool refusal = OnMainThread() && mShowingDemoRefusal;
    if (mPlayingDemo && !mDemoClosing && !refusal)
    {
        // A replay that meets an error cannot show the recorded run: the error ends it, told in
        // the failure's one message. After that message, whatever follows from the failure would
        // only blame what is sound, so it is not told.
        std::string error = text;
        while (!error.empty() && (std::isspace(static_cast<unsigned char>(error.back())) || error.back() == '.'))
            error.pop_back();
        DemoFail((OnMainThread() ? FormatString("at update %d the game", mUpdateCount) : std::string("the loading thread")) +
                 " met an error: " + error);
        return;
    }
    if (mPlayingDemo && mDemoFailed && !refusal)
        return;
    if (mIsScreenSaver)
    {
        LogScreenSaverError(text);
        return;
    }
    if (std::this_thread::get_id() != mPrimaryThreadId)
    {
        // A loading thread's box: one at a time, owned by no window, and none of the main
        // thread's input and window state touched.
        static std::mutex popupMutex;
        std::lock_guard<std::mutex> lock(popupMutex);
        if (!mShutdown)
            Platform::ShowMessageBox(nullptr, text, GetString("FATAL_ERROR", "FATAL ERROR"),
                                     Platform::MB_ICONERROR | Platform::MB_OK);
        else
            TellWithoutABox(text);
        return;
    }
    BeginPopup();
    if (!mShutdown)
        Platform::ShowMessageBox(mHWnd, text, GetString("FATAL_ERROR", "FATAL ERROR"),
                                 Platform::MB_ICONERROR | Platform::MB_OK);
    else
        TellWithoutABox(text);
    EndPopup();
}

void LumoAppBase::TellWithoutABox(const std::string& text)
{
    // The player closed the program: no box comes up any more, but the error that makes the run
    // end with 1 is still named, once.
    std::lock_guard<std::mutex> lock(mUnboxedLock);
    if (mUnboxedTold.insert(text).second)
        std::fprintf(stderr, "%s\n", text.c_str());
}

void LumoAppBase::LogScreenSaverError(const std::string& text)
{
    FILE* file = std::fopen("ScrError.txt", gFirstScreenSaverLog ? "w" : "a+");
    gFirstScreenSaverLog = false;
    if (!file)
        return;
    const std::time_t now = std::time(nullptr);
    char clock[16] = "00:00:00";
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    std::fprintf(file, "%s %s %u\n", text.c_str(), clock, static_cast<unsigned>(mClock->TickCount()));
    std::fclose(file);
}

// ---------------------------------------------------------------------------------------------
// Desktop services

bool LumoAppBase::OpenURL(const std::string& url, bool shutdownOnOpen)
{
    if (mOpeningURL && mOpeningURLText == url)
        return true;
    mShutdownOnURLOpen = shutdownOnOpen;
    mOpeningURL = true;
    mOpeningURLText = url;
    mURLOpenTick = mClock->TickCount();

    // Only web pages, and never through a shell: an address can open nothing else.
    if (Platform::OpenWebPage(url))
        return true;
    URLOpenFailed(url);
    return false;
}

std::string LumoAppBase::GetProductVersion(const std::string& fileName)
{
    // Program files here carry no version resource.
    return std::string();
}

std::string LumoAppBase::GetCrashInfo()
{
    std::string info = "Product: " + mProductName + "\r\n";
    info += "Version: " + mProductVersion + "\r\n";
    const uint32_t seconds = (mClock->TickCount() - mTimeLoaded) / 1000;
    info += FormatString("Time Loaded: %02d:%02d:%02d\r\n", static_cast<int>(seconds / 3600),
                         static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60));
    info += std::string("Fullscreen: ") + (mWindowed ? "No" : "Yes") + "\r\n";
    info += FormatString("Primary ThreadId: %llX\r\n", static_cast<unsigned long long>(mPrimaryThreadNumber));
    return info;
}

void LumoAppBase::CopyToClipboard(const std::string& text)
{
    if (mPlayingDemo)
        return;
    Platform::SetClipboardText(text);
}

std::string LumoAppBase::GetClipboard()
{
    std::string text;
    if (!mPlayingDemo)
        text = Platform::GetClipboardText();
    DemoSyncString(&text);
    return text;
}

void LumoAppBase::TakeScreenshot()
{
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!mDDInterface || !mDDInterface->ReadDrawSurface(pixels, width, height))
        return;

    const std::string folder = GetAppDataFolder() + "_screenshots";
    MakeDirs(folder);
    const std::string nativeFolder = NativePath(folder) + "/";

    int highest = 0;
    Platform::FileSearch search;
    Platform::FindEntry entry;
    for (bool found = search.First(nativeFolder + "*.png", entry); found; found = search.Next(entry))
    {
        int number = 0;
        if (std::sscanf(entry.mName.c_str(), "image%d.png", &number) == 1)
            highest = std::max(highest, number);
    }
    const std::string path = nativeFolder + "image" + FormatString("%d.png", highest + 1);

    if (width > 0 && height > 0 && pixels.size() >= static_cast<size_t>(width) * height)
    {
        ImageLib::Image image;
        image.mWidth = width;
        image.mHeight = height;
        image.mBits = pixels.data();  // lent, taken back below
        WritePngImage(path, image);
        image.mBits = nullptr;
        ClearUpdateBacklog();
    }
}

bool LumoAppBase::ReadBufferFromFile(const std::string& fileName, Buffer* buffer, bool noDemo)
{
    // After a failed replay the run only ends: the files are read as they stand.
    if (mPlayingDemo && !noDemo && !mDemoFailed)
    {
        Buffer* recorded = DemoTakeResult(kDemoFileRead);
        if (!recorded || recorded->ReadNumBits(1, false) == 0)
            return false;
        const int32_t count = recorded->ReadLong();
        if (!DemoCountFits(*recorded, count))
            return false;
        buffer->Clear();
        for (int32_t i = 0; i < count; ++i)
            buffer->WriteByte(static_cast<uint8_t>(recorded->ReadNumBits(8, false)));
        return true;
    }

    std::vector<uint8_t> bytes;
    // A file too large for a buffer reads as unreadable.
    const bool ok = PakReadWholeFile(fileName, bytes, Buffer::kMaxDataBytes);
    if (!ok)
    {
        if (mRecordingDemo && !noDemo)
        {
            Buffer result;
            result.WriteNumBits(0, 1);
            DemoWriteResult(kDemoFileRead, result);
        }
        return false;
    }

    buffer->Clear();
    buffer->SetDataBytes(bytes.data(), static_cast<int>(bytes.size()));
    if (mRecordingDemo && !noDemo)
    {
        Buffer result;
        result.WriteNumBits(1, 1);
        result.WriteLong(static_cast<int32_t>(bytes.size()));
        for (uint8_t byte : bytes)
            result.WriteNumBits(byte, 8);
        DemoWriteResult(kDemoFileRead, result);
    }
    return true;
}

bool LumoAppBase::WriteBytesToFile(const std::string& fileName, const void* bytes, int count)
{
    // The whole file goes to a temporary beside it and is renamed into place once every byte
    // is written, so a failed write never leaves a damaged file behind.
    auto write = [&]() {
        const std::string dir = GetFileDir(fileName);
        if (!dir.empty())
            MakeDirs(dir);
        return count >= 0 &&
               Platform::WriteFileAtomic(NativePath(fileName), bytes, static_cast<size_t>(count));
    };

    if (mPlayingDemo)
    {
        if (mDemoClosing || mDemoFailed)
            return true;
        Buffer* recorded = DemoTakeResult(kDemoFileWrite);
        const bool written = recorded && recorded->ReadNumBits(1, false) != 0;
        // What the recording wrote into the players' data goes into the replay's copy of it,
        // where the game may read it back from disk (a room's own save); nothing else is written.
        if (written && InReplayData(fileName))
            write();
        return written;
    }

    const bool written = write();
    NoteStoreWrite(NativePath(fileName), written);
    if (mRecordingDemo)
    {
        Buffer result;
        result.WriteNumBits(written ? 1 : 0, 1);
        DemoWriteResult(kDemoFileWrite, result);
    }
    return written;
}

bool LumoAppBase::WriteBufferToFile(const std::string& fileName, const Buffer* buffer)
{
    return WriteBytesToFile(fileName, buffer->GetDataPtr(), buffer->GetDataLen());
}
} // namespace Lumo
