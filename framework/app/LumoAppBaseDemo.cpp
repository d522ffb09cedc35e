// Demo recording and playback: the event stream that carries everything reaching the game from
// outside, stamped with its update number, the demo file around it, the replay of due events,
// the synchronised machine results, and the playback keys with their two dialogs.
#include "framework/app/LumoAppBase.h"

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakScrambler.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/DDInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/CRandom.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "platform/SettingsStore.h"
#include "platform/SimpleDialogs.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace Lumo
{
namespace
{
constexpr uint32_t kDemoMagic = 0x42BEEF78;
// 3: scripts read are recorded as a digest (command 19); earlier versions carry their bytes.
// 4: the file's size and a checksum of its bytes follow the version, so that a demo cut short or
// damaged is refused before it plays.
constexpr int32_t kDemoVersion = 4;
// Magic, version, size and the checksum's two halves.
constexpr size_t kCheckedHeadBytes = 20;
// The longest version text a demo carries: its length is written in 16 bits.
constexpr size_t kMaxVersionText = 0xFFFF;

// Command codes of the event stream.
enum DemoCommand
{
    kDemoMousePosition = 0,
    kDemoActivate = 1,
    kDemoMinimized = 2,
    kDemoKeyDown = 3,
    kDemoKeyUp = 4,
    kDemoChar = 5,
    kDemoClose = 6,
    kDemoMouseEnter = 7,
    kDemoMouseLeave = 8,
    kDemoLoadingComplete = 9,
    kDemoRegistryRead = 11,
    kDemoRegistryWrite = 12,
    kDemoFileRead = 15,
    kDemoFileWrite = 16,
    kDemoHttpResult = 17,
    kDemoSyncBuffer = 18,
    kDemoScriptRead = 19,
    kDemoMouseWheel = 21,
    kDemoDisplay = 23,
    kDemoFiller = 31
};

// The shortest event is a command header (4 + 1 + 5 bits); fewer bits left are the padding of
// the last byte.
constexpr int kShortestEvent = 10;
// A position change of this much in either direction is written as an absolute position.
constexpr int kMouseJump = 32;

int SignedLow(intptr_t lParam)
{
    return static_cast<int16_t>(static_cast<uintptr_t>(lParam) & 0xFFFF);
}

int SignedHigh(intptr_t lParam)
{
    return static_cast<int16_t>((static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF);
}

// The button event of a mouse message: its code and whether it presses; code 0 for none.
void MouseButtonOf(uint32_t message, int* code, bool* down)
{
    *down = true;
    switch (message)
    {
    case WM_LBUTTONDOWN: *code = 1; return;
    case WM_LBUTTONDBLCLK: *code = 2; return;
    case WM_RBUTTONDOWN: *code = -1; return;
    case WM_RBUTTONDBLCLK: *code = -2; return;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: *code = 3; return;
    case WM_LBUTTONUP: *code = 1; break;
    case WM_RBUTTONUP: *code = -1; break;
    case WM_MBUTTONUP: *code = 3; break;
    default: *code = 0; break;
    }
    *down = false;
}

// Little-endian reads from a file's bytes that never pass its end.
class FileReader
{
public:
    explicit FileReader(const std::string& bytes) : mBytes(bytes) {}

    size_t Remaining() const { return mBytes.size() - mPos; }
    bool Long(int32_t* value)
    {
        if (Remaining() < 4)
            return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(mBytes[mPos + i])) << (8 * i);
        mPos += 4;
        *value = static_cast<int32_t>(v);
        return true;
    }
    bool Short(uint16_t* value)
    {
        if (Remaining() < 2)
            return false;
        *value = static_cast<uint16_t>(static_cast<uint8_t>(mBytes[mPos]) |
                                       (static_cast<uint8_t>(mBytes[mPos + 1]) << 8));
        mPos += 2;
        return true;
    }
    // Up to count bytes; fewer when the file ends first.
    std::string Bytes(size_t count)
    {
        count = std::min(count, Remaining());
        const std::string text = mBytes.substr(mPos, count);
        mPos += count;
        return text;
    }

private:
    const std::string& mBytes;
    size_t mPos = 0;
};

// The payload of an HTTP outcome: transfer id, result, content.
void ReadHttpResult(Buffer& stream, std::map<int32_t, std::pair<int, std::string>>& results)
{
    const int32_t id = stream.ReadLong();
    const int result = stream.ReadByte();
    results[id] = {result, stream.ReadString()};
}

// Appends the bits of a payload, from its start, to the stream.
void AppendBits(Buffer* stream, const Buffer& payload)
{
    Buffer from = payload;
    from.SeekFront();
    int bits = payload.mBitCount;
    for (; bits >= 8; bits -= 8)
        stream->WriteNumBits(from.ReadNumBits(8, false), 8);
    if (bits > 0)
        stream->WriteNumBits(from.ReadNumBits(bits, false), bits);
}

void DemoLog(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
}

// The bits the payload of an event takes at the least (an HTTP result's string may hold more).
int PayloadBits(bool isMouse, int kind)
{
    if (isMouse)
        return kind == 0 ? 12 : 4;
    switch (kind)
    {
    case kDemoMousePosition: return 24;
    case kDemoActivate:
    case kDemoRegistryRead:
    case kDemoRegistryWrite:
    case kDemoFileRead:
    case kDemoFileWrite:
    case kDemoScriptRead: return 1;
    case kDemoMinimized:
    case kDemoKeyDown:
    case kDemoKeyUp:
    case kDemoMouseWheel: return 8;
    case kDemoChar: return 9;
    case kDemoHttpResult: return 32 + 8 + 16;
    case kDemoSyncBuffer: return 32;
    case kDemoDisplay: return 16;
    default: return 0;
    }
}

uint64_t DemoChecksum(const std::string& bytes)
{
    return bytes.size() > kCheckedHeadBytes
               ? PakHash(bytes.data() + kCheckedHeadBytes, bytes.size() - kCheckedHeadBytes)
               : PakHash(nullptr, 0);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The event stream

void LumoAppBase::DemoWriteDelta()
{
    while (mUpdateCount - mDemoLastUpdate > 15)
    {
        mDemoBuffer.WriteNumBits(15, 4);
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(kDemoFiller, 5);
        mDemoLastUpdate += 15;
    }
    mDemoBuffer.WriteNumBits(mUpdateCount - mDemoLastUpdate, 4);
    mDemoLastUpdate = mUpdateCount;
}

void LumoAppBase::DemoWriteCommand(int code)
{
    DemoWriteDelta();
    mDemoBuffer.WriteNumBits(0, 1);
    mDemoBuffer.WriteNumBits(code, 5);
}

bool LumoAppBase::DemoReadNext()
{
    if (mDemoNeedsCommand)
    {
        mDemoLastUpdate += mDemoBuffer.ReadNumBits(4, false);
        mDemoNextIsMouse = mDemoBuffer.ReadNumBits(1, false) != 0;
        mDemoNextKind = mDemoBuffer.ReadNumBits(mDemoNextIsMouse ? 1 : 5, false);
        mDemoNeedsCommand = false;
    }
    return mUpdateCount == mDemoLastUpdate;
}

bool LumoAppBase::DemoStreamEnded() const
{
    return mDemoNeedsCommand && mDemoBuffer.mBitCount - mDemoBuffer.mReadBit < kShortestEvent;
}

bool LumoAppBase::DemoPayloadFits()
{
    const int64_t bitsLeft = static_cast<int64_t>(mDemoBuffer.mBitCount) - mDemoBuffer.mReadBit;
    if (bitsLeft >= PayloadBits(mDemoNextIsMouse, mDemoNextKind))
        return true;
    DemoFail(FormatString("its last event, at update %d, is cut off: the file is cut short", mDemoLastUpdate));
    return false;
}

void LumoAppBase::DemoEndPlayback(const std::string& reason)
{
    DemoLog("Demo playback ends at update " + FormatString("%d", mUpdateCount) + ": " + reason + "\r\n");
    mDemoBuffer.mReadBit = mDemoBuffer.mBitCount;
    mDemoNeedsCommand = true;
    DemoEndThreadResults();
}

bool LumoAppBase::DemoTakeCommand(int code)
{
    return DemoTakeEitherCommand(code, code) >= 0;
}

int LumoAppBase::DemoTakeEitherCommand(int code, int alternative)
{
    if (mDemoClosing || mDemoFailed)
        return -1;
    if (DemoStreamEnded())
    {
        // Once the recorded close is replayed the run ends without the stream; before it, the
        // recording went on and the stream lacks what it held.
        if (!mShutdown)
            DemoFail(FormatString("at update %d the game needs recorded result %d, and its recorded events have "
                                  "ended: the file is cut short",
                                  mUpdateCount, code));
        return -1;
    }
    const bool due = DemoReadNext();
    if (mDemoNextIsMouse || (mDemoNextKind != code && mDemoNextKind != alternative) || !due)
    {
        DemoFail(FormatString("at update %d the game needs recorded result %d, and the demo holds %s %d for update "
                              "%d there: the file is damaged, or the game or its data are not the recording's",
                              mUpdateCount, code, mDemoNextIsMouse ? "mouse event" : "command", mDemoNextKind,
                              mDemoLastUpdate));
        return -1;
    }
    if (!DemoPayloadFits())
        return -1;
    mDemoNeedsCommand = true;
    return mDemoNextKind;
}

bool LumoAppBase::DemoCountFits(const Buffer& stream, int32_t count)
{
    const int64_t bitsLeft = static_cast<int64_t>(stream.mBitCount) - stream.mReadBit;
    if (count >= 0 && static_cast<int64_t>(count) * 8 <= bitsLeft)
        return true;
    DemoFail(FormatString("it holds a recorded size of %d bytes at update %d that does not fit in what is left of "
                          "it: the file is cut short or damaged",
                          count, mUpdateCount));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Results from either thread

bool LumoAppBase::OnMainThread() const
{
    return mPrimaryThreadId == std::thread::id() || mPrimaryThreadId == std::this_thread::get_id();
}

void LumoAppBase::DemoWriteResult(int code, const Buffer& payload)
{
    if (OnMainThread())
    {
        DemoWriteCommand(code);
        AppendBits(&mDemoBuffer, payload);
        return;
    }
    std::lock_guard<std::mutex> lock(mDemoThreadLock);
    mDemoThreadResults.push_back(DemoThreadResult{code, payload});
}

void LumoAppBase::DemoWriteThreadResults()
{
    std::list<DemoThreadResult> results;
    {
        std::lock_guard<std::mutex> lock(mDemoThreadLock);
        results.swap(mDemoThreadResults);
    }
    for (const DemoThreadResult& result : results)
    {
        DemoWriteCommand(result.mCode);
        AppendBits(&mDemoBuffer, result.mPayload);
    }
}

Buffer* LumoAppBase::DemoTakeResult(int code, int alternative, int* taken)
{
    if (alternative < 0)
        alternative = code;
    if (OnMainThread())
    {
        const int found = DemoTakeEitherCommand(code, alternative);
        if (taken)
            *taken = found;
        return found >= 0 ? &mDemoBuffer : nullptr;
    }

    // The main thread hands the results over as its updates reach them.
    std::unique_lock<std::mutex> lock(mDemoThreadLock);
    mDemoThreadWake.wait(lock, [this] { return !mDemoThreadResults.empty() || mDemoThreadResultsEnded; });
    if (mDemoClosing || mDemoFailed)
        return nullptr;
    if (mDemoThreadResults.empty())
    {
        // Every result of the recording's loading thread came before its loading completed, and
        // a stream that ends first is cut short; only the run's end stops them without a fault.
        lock.unlock();
        if (!mShutdown)
            DemoFail(FormatString("the loading thread needs recorded result %d, and the demo holds no more results "
                                  "for it: the file is cut short, or the game or its data are not the recording's",
                                  code));
        return nullptr;
    }
    DemoThreadResult result = std::move(mDemoThreadResults.front());
    mDemoThreadResults.pop_front();
    if (result.mCode != code && result.mCode != alternative)
    {
        // The loading thread went another way than it did while recording.
        mDemoThreadResults.clear();
        mDemoThreadResultsEnded = true;
        lock.unlock();
        DemoFail(FormatString("the loading thread needs recorded result %d, and the demo holds %d for it: the file "
                              "is damaged, or the game or its data are not the recording's",
                              code, result.mCode));
        return nullptr;
    }
    if (taken)
        *taken = result.mCode;
    mDemoThreadPayload = std::move(result.mPayload);
    mDemoThreadPayload.SeekFront();
    return &mDemoThreadPayload;
}

void LumoAppBase::DemoRefuseScript(const std::string& fileName)
{
    DemoFail("the script \"" + fileName + "\" is not the one it was recorded with");
}

void LumoAppBase::DemoFail(const std::string& fault)
{
    {
        std::lock_guard<std::mutex> lock(mDemoThreadLock);
        if (!mDemoFailed)
            mDemoRefusal = "The demo \"" + mDemoFileName + "\" cannot be replayed: " + fault + ". The replay ends here.";
        mDemoFailed = true;
    }
    // The loading thread leaves it to the main thread's next playback step.
    if (OnMainThread())
        DemoShowRefusal();
    else
        mDemoThreadWake.notify_all();
}

void LumoAppBase::DemoShowRefusal()
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(mDemoThreadLock);
        text.swap(mDemoRefusal);
    }
    if (text.empty())
        return;
    DemoEndPlayback(text);
    mShowingDemoRefusal = true;
    Popup(text);
    mShowingDemoRefusal = false;
    // Ended by the frame pass, as a closed window ends a replay, but as a failure.
    mRunFailed = true;
    mShutdownRequested = true;
}

bool LumoAppBase::DemoPassThreadResult(int code)
{
    // Only a loading thread that has not finished in the recording can have asked for it.
    if (!mLoadingThreadStarted || mDemoLoadingComplete)
        return false;
    DemoThreadResult result{code, Buffer()};
    Buffer& out = result.mPayload;
    const auto copyBytes = [&](int32_t count) {
        if (!DemoCountFits(mDemoBuffer, count))
            return false;
        out.WriteLong(count);
        for (int32_t i = 0; i < count; ++i)
            out.WriteNumBits(mDemoBuffer.ReadNumBits(8, false), 8);
        return true;
    };
    switch (code)
    {
    case kDemoRegistryRead:
    {
        const int found = mDemoBuffer.ReadNumBits(1, false);
        out.WriteNumBits(found, 1);
        if (found)
        {
            out.WriteLong(mDemoBuffer.ReadLong());
            if (!copyBytes(mDemoBuffer.ReadLong()))
                return true;
        }
        break;
    }
    case kDemoFileRead:
    {
        const int found = mDemoBuffer.ReadNumBits(1, false);
        out.WriteNumBits(found, 1);
        if (found && !copyBytes(mDemoBuffer.ReadLong()))
            return true;
        break;
    }
    case kDemoScriptRead:
    {
        const int found = mDemoBuffer.ReadNumBits(1, false);
        out.WriteNumBits(found, 1);
        for (int i = 0; found && i < 3; ++i)
            out.WriteLong(mDemoBuffer.ReadLong());
        break;
    }
    case kDemoRegistryWrite:
    case kDemoFileWrite: out.WriteNumBits(mDemoBuffer.ReadNumBits(1, false), 1); break;
    case kDemoSyncBuffer:
        if (!copyBytes(mDemoBuffer.ReadLong()))
            return true;
        break;
    default: return false;
    }
    {
        std::lock_guard<std::mutex> lock(mDemoThreadLock);
        mDemoThreadResults.push_back(std::move(result));
    }
    mDemoThreadWake.notify_all();
    return true;
}

void LumoAppBase::DemoEndThreadResults()
{
    {
        std::lock_guard<std::mutex> lock(mDemoThreadLock);
        mDemoThreadResultsEnded = true;
    }
    mDemoThreadWake.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Scripts

bool LumoAppBase::ReadScriptFile(const std::string& fileName, Buffer* buffer)
{
    // The text always comes from the data folder: a demo that carried it would choose the code
    // its replay runs.
    std::vector<uint8_t> bytes;
    const bool ok = PakReadWholeFile(fileName, bytes, Buffer::kMaxDataBytes);
    if (ok)
    {
        buffer->Clear();
        buffer->SetDataBytes(bytes.data(), static_cast<int>(bytes.size()));
    }
    const uint64_t digest = ok ? PakHash(bytes.data(), bytes.size()) : 0;

    if (mRecordingDemo)
    {
        Buffer result;
        result.WriteNumBits(ok ? 1 : 0, 1);
        if (ok)
        {
            result.WriteLong(static_cast<int32_t>(bytes.size()));
            result.WriteLong(static_cast<int32_t>(digest & 0xFFFFFFFFu));
            result.WriteLong(static_cast<int32_t>(digest >> 32));
        }
        DemoWriteResult(kDemoScriptRead, result);
        return ok;
    }
    if (!mPlayingDemo || mDemoClosing || mDemoFailed)
        return ok;

    // The recording's digest, or in a demo of an earlier build the bytes themselves, only tell
    // whether the replay reads the script the recording read.
    int taken = -1;
    Buffer* recorded = DemoTakeResult(kDemoScriptRead, kDemoFileRead, &taken);
    if (!recorded)
        return ok;
    bool same = (recorded->ReadNumBits(1, false) != 0) == ok;
    if (same && ok && taken == kDemoScriptRead)
    {
        const int32_t size = recorded->ReadLong();
        const uint64_t low = static_cast<uint32_t>(recorded->ReadLong());
        const uint64_t high = static_cast<uint32_t>(recorded->ReadLong());
        same = static_cast<size_t>(size) == bytes.size() && (low | high << 32) == digest;
    }
    else if (same && ok)
    {
        const int32_t count = recorded->ReadLong();
        if (!DemoCountFits(*recorded, count))
            return ok;
        same = static_cast<size_t>(count) == bytes.size();
        for (int32_t i = 0; i < count; ++i)
        {
            const uint8_t byte = static_cast<uint8_t>(recorded->ReadNumBits(8, false));
            same = same && byte == bytes[static_cast<size_t>(i)];
        }
    }
    if (!same)
        DemoRefuseScript(fileName);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Recording

void LumoAppBase::DemoRecordMessage(const AppMessage& message)
{
    if (!mRecordingDemo)
        return;
    const bool isMain = message.mWindow == nullptr || message.mWindow == mHWnd;
    switch (message.mMessage)
    {
    case WM_ACTIVATEAPP:
        if (isMain)
        {
            DemoWriteCommand(kDemoActivate);
            mDemoBuffer.WriteNumBits(message.mWParam != 0 ? 1 : 0, 1);
        }
        return;
    case WM_CLOSE:
        DemoWriteCommand(kDemoClose);
        return;
    case WM_SIZE:
        DemoWriteCommand(kDemoMinimized);
        mDemoBuffer.WriteNumBits(message.mWParam == Platform::SIZE_MINIMIZED ? 1 : 0, 8);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        DemoWriteCommand(kDemoKeyDown);
        mDemoBuffer.WriteNumBits(static_cast<int32_t>(message.mWParam & 0xFF), 8);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        DemoWriteCommand(kDemoKeyUp);
        mDemoBuffer.WriteNumBits(static_cast<int32_t>(message.mWParam & 0xFF), 8);
        return;
    case WM_CHAR:
        DemoWriteCommand(kDemoChar);
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(static_cast<int32_t>(message.mWParam & 0xFF), 8);
        return;
    case WM_MOUSEWHEEL:
        DemoWriteCommand(kDemoMouseWheel);
        mDemoBuffer.WriteNumBits(static_cast<int16_t>((message.mWParam >> 16) & 0xFFFF) / 120, 8);
        return;
    default:
        break;
    }
    if (message.mMessage < WM_MOUSEMOVE || message.mMessage > WM_MBUTTONDBLCLK)
        return;

    // Client-area positions: a jump goes absolute, a small change relative. What is remembered
    // is what playback will read back, so both runs measure the next change from the same point.
    const int x = SignedLow(message.mLParam);
    const int y = SignedHigh(message.mLParam);
    const int dx = x - mDemoMouseX;
    const int dy = y - mDemoMouseY;
    if (std::abs(dx) >= kMouseJump || std::abs(dy) >= kMouseJump)
    {
        DemoWriteCommand(kDemoMousePosition);
        // Twelve bits read back signed: positions left of or above the window (a captured mouse)
        // replay as the same negative numbers.
        mDemoMouseX = std::clamp(x, -2048, 2047);
        mDemoMouseY = std::clamp(y, -2048, 2047);
        mDemoBuffer.WriteNumBits(mDemoMouseX & 0xFFF, 12);
        mDemoBuffer.WriteNumBits(mDemoMouseY & 0xFFF, 12);
    }
    else if (dx != 0 || dy != 0)
    {
        DemoWriteDelta();
        mDemoBuffer.WriteNumBits(1, 1);
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(dx, 6);
        mDemoBuffer.WriteNumBits(dy, 6);
        mDemoMouseX = x;
        mDemoMouseY = y;
    }

    int code = 0;
    bool down = false;
    MouseButtonOf(message.mMessage, &code, &down);
    if (code != 0)
    {
        DemoWriteDelta();
        mDemoBuffer.WriteNumBits(1, 1);
        mDemoBuffer.WriteNumBits(1, 1);
        mDemoBuffer.WriteNumBits(down ? 1 : 0, 1);
        mDemoBuffer.WriteNumBits(code, 3);
    }
}

void LumoAppBase::DemoSyncDisplay()
{
    if (mDDInterface)
        mSyncRefreshRate = mDDInterface->mRefreshRate;
    if (mRecordingDemo)
    {
        DemoWriteCommand(kDemoDisplay);
        mDemoBuffer.WriteNumBits(mWindowed ? 1 : 0, 8);
        mDemoBuffer.WriteNumBits(mSyncRefreshRate & 0xFF, 8);
    }
}

// ---------------------------------------------------------------------------------------------
// Synchronised results

void LumoAppBase::DemoSyncBuffer(Buffer* buffer)
{
    if (mRecordingDemo)
    {
        Buffer result;
        const int count = buffer->GetDataLen();
        result.WriteLong(count);
        const uint8_t* data = buffer->GetDataPtr();
        for (int i = 0; i < count; ++i)
            result.WriteNumBits(data[i], 8);
        DemoWriteResult(kDemoSyncBuffer, result);
    }
    else if (Buffer* recorded = mPlayingDemo ? DemoTakeResult(kDemoSyncBuffer) : nullptr)
    {
        const int32_t count = recorded->ReadLong();
        if (!DemoCountFits(*recorded, count))
            return;
        buffer->Clear();
        for (int32_t i = 0; i < count; ++i)
            buffer->WriteByte(static_cast<uint8_t>(recorded->ReadNumBits(8, false)));
    }
}

void LumoAppBase::DemoSyncString(std::string* text)
{
    if (!mRecordingDemo && !mPlayingDemo)
        return;
    // The string form cannot carry more; the recording run keeps what playback will see.
    if (text->size() > static_cast<size_t>(Buffer::kMaxStringLength))
        text->resize(Buffer::kMaxStringLength);
    Buffer buffer;
    buffer.WriteString(*text);
    DemoSyncBuffer(&buffer);
    if (mPlayingDemo)
        *text = buffer.ReadString();
}

void LumoAppBase::DemoSyncBool(bool* value)
{
    if (!mRecordingDemo && !mPlayingDemo)
        return;
    Buffer buffer;
    buffer.WriteBoolean(*value);
    DemoSyncBuffer(&buffer);
    if (mPlayingDemo)
        *value = buffer.ReadBoolean();
}

int64_t LumoAppBase::GetWallClockTime()
{
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (!mRecordingDemo && !mPlayingDemo)
        return now;
    Buffer buffer;
    buffer.WriteLong(static_cast<int32_t>(static_cast<uint64_t>(now) & 0xFFFFFFFFu));
    buffer.WriteLong(static_cast<int32_t>(static_cast<uint64_t>(now) >> 32));
    DemoSyncBuffer(&buffer);
    if (mPlayingDemo)
    {
        const uint64_t low = static_cast<uint32_t>(buffer.ReadLong());
        const uint64_t high = static_cast<uint32_t>(buffer.ReadLong());
        now = static_cast<int64_t>(low | (high << 32));
    }
    return now;
}

void LumoAppBase::DemoRecordHttpResult(int32_t transferId, int result, const std::string& content)
{
    DemoWriteCommand(kDemoHttpResult);
    mDemoBuffer.WriteLong(transferId);
    mDemoBuffer.WriteByte(static_cast<uint8_t>(result));
    mDemoBuffer.WriteString(content.substr(0, Buffer::kMaxStringLength));
}

bool LumoAppBase::DemoTakeHttpResult(int32_t transferId, int* result, std::string* content)
{
    while (!mDemoClosing && !DemoStreamEnded() && DemoReadNext() && !mDemoNextIsMouse &&
           mDemoNextKind == kDemoHttpResult)
    {
        mDemoNeedsCommand = true;
        ReadHttpResult(mDemoBuffer, mDemoHttpResults);
    }
    const auto found = mDemoHttpResults.find(transferId);
    if (found == mDemoHttpResults.end())
        return false;
    *result = found->second.first;
    *content = found->second.second;
    mDemoHttpResults.erase(found);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Playback

void LumoAppBase::DemoPlaybackStep()
{
    if (!mPlayingDemo)
        return;
    DemoShowRefusal();
    while (!mShutdown && mUpdateCount == mDemoLastUpdate && !DemoStreamEnded())
    {
        if (!DemoReadNext())
            return;
        if (!DemoPayloadFits())
            return;
        mDemoNeedsCommand = true;

        if (mDemoNextIsMouse)
        {
            if (mDemoNextKind == 0)
            {
                mDemoMouseX += mDemoBuffer.ReadNumBits(6, true);
                mDemoMouseY += mDemoBuffer.ReadNumBits(6, true);
                mWidgetManager->MouseMove(mDemoMouseX, mDemoMouseY);
            }
            else
            {
                const bool down = mDemoBuffer.ReadNumBits(1, false) != 0;
                const int code = mDemoBuffer.ReadNumBits(3, true);
                if (down)
                    mWidgetManager->MouseDown(mDemoMouseX, mDemoMouseY, code);
                else
                    mWidgetManager->MouseUp(mDemoMouseX, mDemoMouseY, code);
            }
            // The drawn cursor follows the recorded mouse, not the live one.
            mCursorThreadX = mDemoMouseX;
            mCursorThreadY = mDemoMouseY;
            WakeCursorThread();
            continue;
        }

        switch (mDemoNextKind)
        {
        case kDemoMousePosition:
            mDemoMouseX = mDemoBuffer.ReadNumBits(12, true);
            mDemoMouseY = mDemoBuffer.ReadNumBits(12, true);
            mWidgetManager->MouseMove(mDemoMouseX, mDemoMouseY);
            mCursorThreadX = mDemoMouseX;
            mCursorThreadY = mDemoMouseY;
            WakeCursorThread();
            break;
        case kDemoActivate:
            mActive = mDemoBuffer.ReadNumBits(1, false) != 0;
            SetActiveState();
            if (mActive && !mWindowedNow)
                mWidgetManager->MarkAllDirty();
            if (mOpeningURL && !mActive)
                URLOpenSucceeded(mOpeningURLText);
            break;
        case kDemoMinimized:
        {
            const bool minimized = mDemoBuffer.ReadNumBits(8, false) != 0;
            // As the live message did, so the mute count replays too.
            if (!mShutdown && minimized != mMinimized)
                ChangeMinimized(minimized);
            SetActiveState();
            break;
        }
        case kDemoKeyDown:
            mWidgetManager->KeyDown(mDemoBuffer.ReadNumBits(8, false));
            break;
        case kDemoKeyUp:
            mWidgetManager->KeyUp(mDemoBuffer.ReadNumBits(8, false));
            break;
        case kDemoChar:
        {
            const bool wide = mDemoBuffer.ReadNumBits(1, false) != 0;
            const int code = mDemoBuffer.ReadNumBits(wide ? 16 : 8, false);
            mWidgetManager->KeyChar(static_cast<char>(code & 0xFF));
            break;
        }
        case kDemoClose:
            Shutdown();
            break;
        case kDemoMouseEnter:
            mMouseIn = true;
            UpdateCursor();
            break;
        case kDemoMouseLeave:
            mWidgetManager->MouseExit(mDemoMouseX, mDemoMouseY);
            mMouseIn = false;
            UpdateCursor();
            break;
        case kDemoLoadingComplete:
            // Every result of the loading thread came before.
            mDemoLoadingComplete = true;
            DemoEndThreadResults();
            break;
        case kDemoMouseWheel:
            mWidgetManager->MouseWheel(mDemoBuffer.ReadNumBits(8, true));
            break;
        case kDemoDisplay:
            mWindowed = mDemoBuffer.ReadNumBits(8, false) != 0;
            mSyncRefreshRate = mDemoBuffer.ReadNumBits(8, false);
            break;
        case kDemoHttpResult:
            // Transfers poll in their own order; the outcome waits for its transfer.
            ReadHttpResult(mDemoBuffer, mDemoHttpResults);
            break;
        case kDemoRegistryRead:
        case kDemoRegistryWrite:
        case kDemoFileRead:
        case kDemoFileWrite:
        case kDemoSyncBuffer:
        case kDemoScriptRead:
            // A result the main thread did not ask for is the loading thread's. Otherwise the run
            // went another way, and its payload cannot be stepped over as input.
            if (!DemoPassThreadResult(mDemoNextKind))
            {
                DemoFail(FormatString("at update %d it holds recorded result %d, which the game did not ask for: "
                                      "the file is damaged, or the game or its data are not the recording's",
                                      mUpdateCount, mDemoNextKind));
                return;
            }
            break;
        default:
            break;  // the filler and codes without a payload
        }
    }
    // A recording's events reach the update at which its run ended (WriteDemoFile), where the game
    // ends too. Past its last event, or at its recorded end, a game still running has lost the
    // recorded run: it fails there, whatever length the file claims, never idling as a game that
    // nobody plays.
    if (mShutdown || mDemoClosing || mDemoFailed)
        return;
    if (DemoStreamEnded() && (mUpdateCount > mDemoLastUpdate || mUpdateCount >= mDemoLength))
        DemoFail(FormatString("its recorded events end at update %d, and the game has not ended as the recorded "
                              "run did: the file is cut short, its recording ended in a crash, or the game went "
                              "another way than the recording",
                              mDemoLastUpdate));
    // The recorder writes no event past the update at which its run ended, so events that go on
    // past it are no recording's: the replay fails there instead of waiting for them.
    else if (mUpdateCount > mDemoLength)
        DemoFail(FormatString("its recorded run ended at update %d, and its events go on past it: the file is "
                              "damaged",
                              mDemoLength));
}

void LumoAppBase::DemoPlaybackKeyChar(char ch)
{
    // Fast-forward targets so many milliseconds before the end, for the keys 4 to 9.
    static const int kBeforeEnd[] = {120000, 90000, 60000, 30000, 10000, 5000};
    switch (std::toupper(static_cast<unsigned char>(ch)))
    {
    case '+': mUpdateMultiplier *= 1.5; break;
    case '-': mUpdateMultiplier /= 1.5; break;
    case '=': mUpdateMultiplier = 1.0; break;
    case '0': mFastForwardTo = mDemoLength; break;
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': mFastForwardTo = mDemoLength - kBeforeEnd[ch - '4'] / mFrameTime; break;
    case 'P':
        mPaused = !mPaused;
        ClearUpdateBacklog();
        break;
    case 'N':
        mFastForwardTo = mUpdateCount + 1;
        mFastForwardStep = true;
        break;
    case 'M': mFastForwardToMarker = true; break;
    case 'L': DemoMarkerList(); break;
    case 'J': DemoJumpToTime(); break;
    case 'S':
        if (GetMusicVolume() != 0)
        {
            mDemoMusicVolume = GetMusicVolume();
            SetMusicVolume(0);
        }
        else
        {
            SetMusicVolume(mDemoMusicVolume);
        }
        if (GetSfxVolume() != 0)
        {
            mDemoSfxVolume = GetSfxVolume();
            SetSfxVolume(0);
        }
        else
        {
            SetSfxVolume(mDemoSfxVolume);
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Marker list and jump to time

std::vector<std::string> LumoAppBase::DemoMarkerLines(std::vector<int>* updates) const
{
    std::vector<std::string> lines;
    updates->clear();
    for (const DemoMarker& marker : mDemoMarkers)
    {
        if (marker.mUpdate <= mUpdateCount)
            continue;
        // Time from the marker to the end of the demo.
        const int64_t t = (static_cast<int64_t>(mDemoLength) - marker.mUpdate) * mFrameTime;
        lines.push_back(FormatString("%s (%02d:%02d:%02d)", marker.mName.c_str(), static_cast<int>(t / 3600000),
                                     static_cast<int>(t / 60000 % 60), static_cast<int>(t / 1000 - (t / 60000) * 60)));
        updates->push_back(marker.mUpdate);
    }
    return lines;
}

void LumoAppBase::DemoMarkerList()
{
    std::vector<int> updates;
    const std::vector<std::string> lines = DemoMarkerLines(&updates);
    const int chosen = Platform::ChooseFromList(mHWnd, "Marker List", lines);
    if (chosen >= 0 && chosen < static_cast<int>(updates.size()) && updates[chosen] > mUpdateCount)
        mFastForwardTo = updates[chosen];
}

int LumoAppBase::DemoJumpTarget(const std::string& text) const
{
    // Hours, minutes and seconds, each step total × 60 + the next number. Sums are bounded far
    // beyond any demo so that no text can overflow them.
    constexpr int64_t kBound = 1000000000000LL;
    int64_t total = 0;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(':', start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const int64_t number = std::clamp<int64_t>(std::strtoll(part.c_str(), nullptr, 10), -kBound, kBound);
        total = std::clamp<int64_t>(total, -kBound, kBound) * 60 + number;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Counted back from the end, the extra second included: "" jumps to one second before it.
    const int frameTime = mFrameTime > 0 ? mFrameTime : 1;
    const int64_t target = static_cast<int64_t>(mDemoLength) - (total + 1) * 1000 / frameTime;
    return static_cast<int>(std::clamp<int64_t>(target, 0, std::max(mDemoLength, 0)));
}

void LumoAppBase::DemoJumpToTime()
{
    // The last jump is kept in the settings directly, outside the recorded stream.
    const std::string file = mRegistryKey.empty() ? std::string() : Platform::SettingsStore::FileForKey(mRegistryKey);
    std::string text;
    if (!file.empty())
        Platform::SettingsStore(file).ReadString("DemoJumpTime", text, 1000);
    if (!Platform::EditLine(mHWnd, "Jump To Time", text))
        return;
    if (text.size() > 500)
        text.resize(500);
    if (!file.empty())
        Platform::SettingsStore(file).WriteString("DemoJumpTime", text);
    mFastForwardTo = DemoJumpTarget(text);
}

// ---------------------------------------------------------------------------------------------
// The players' data during playback

namespace
{
// What the framework itself keeps in the application-data folder, which a replay reads nothing
// of: the sound cache (filled again as needed), screenshots, image dumps and demo files.
bool IsFrameworkOutput(const Platform::FindEntry& entry)
{
    const std::string name = ToLowerCase(entry.mName);
    if (entry.mIsFolder)
        return name == "cached" || name == "_screenshots" || name == "_dump";
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".dmo") == 0;
}
} // namespace

std::string LumoAppBase::ReplayDataPrefix() const { return mProductName + "-replay-"; }

bool LumoAppBase::BeginReplayData(std::string* error)
{
    const std::string own = GetAppDataFolder();
    const std::string copy = Platform::CreatePrivateTempFolder(ReplayDataPrefix());
    if (copy.empty())
    {
        *error = "The demo cannot be played: no temporary folder could be made for a copy of the players' data.";
        return false;
    }
    // Every name the folder's listing gives is copied as it stands, never read as a data path
    // that '\' or ".." could lead out of the folder.
    bool copied = true;
    std::vector<std::string> leftOut;
    const std::string from = own.empty() ? own : NativePath(own);  // ends in '/'
    if (!from.empty())
    {
        Platform::FileSearch search;
        Platform::FindEntry entry;
        for (bool found = search.First(from + "*.*", entry); found; found = search.Next(entry))
        {
            if (entry.mName == "." || entry.mName == ".." || IsFrameworkOutput(entry))
                continue;
            copied = Platform::CopyTree(from + entry.mName, copy + entry.mName, leftOut) && copied;
        }
    }
    for (const std::string& path : leftOut)
        DemoLog("Not copied for the replay, as it is not a file or a folder: " + path + "\r\n");
    if (!copied)
    {
        Platform::RemoveTree(copy);
        *error = "The demo cannot be played: the players' data in \"" + from + "\" could not be copied.";
        return false;
    }
    mOwnDataFolder = own;
    mReplayDataFolder = copy;
    SetAppDataFolder(copy);
    return true;
}

void LumoAppBase::RemoveOrphanedReplayData()
{
    for (const std::string& orphan : Platform::OrphanedPrivateTempFolders(ReplayDataPrefix()))
        Platform::RemoveTree(orphan);
}

bool LumoAppBase::InReplayData(const std::string& fileName) const
{
    if (mReplayDataFolder.empty())
        return false;
    const std::string native = NativePath(fileName);
    return native.compare(0, mReplayDataFolder.size(), mReplayDataFolder) == 0 &&
           IsContainedPath(native.substr(mReplayDataFolder.size()));
}

void LumoAppBase::EndReplayData()
{
    if (mReplayDataFolder.empty())
        return;
    SetAppDataFolder(mOwnDataFolder);
    if (!Platform::RemoveTree(mReplayDataFolder))
        DemoLog("The copy of the players' data in " + mReplayDataFolder + " could not be removed\r\n");
    mReplayDataFolder.clear();
}

// ---------------------------------------------------------------------------------------------
// The demo file

int64_t LumoAppBase::MaxDemoFileBytes() const
{
    // Around the longest event stream: the head, the seed, this program's version text, the
    // marker block that no recording fills (its length and count) and the demo length.
    return static_cast<int64_t>(kCheckedHeadBytes) + 4 + 2 +
           static_cast<int64_t>(std::min(mProductVersion.size(), kMaxVersionText)) + 4 + 4 + 4 + mMaxDemoStreamBytes;
}

bool LumoAppBase::ReadDemoFile(std::string* error)
{
    const auto refuse = [&](const std::string& fault) {
        *error = "The demo \"" + mDemoFileName + "\" cannot be replayed: " + fault + ".";
        return false;
    };
    const std::string native = NativePath(mDemoFileName);
    // The size is the opened file's, and no more than one byte past the largest demo is read:
    // a file that grows as it is opened is refused all the same.
    const int64_t largest = MaxDemoFileBytes();
    std::string bytes;
    int64_t openedSize = 0;
    if (!Platform::ReadFileUpTo(native, largest, bytes, openedSize))
        return refuse(Platform::FileExists(native) ? "the file cannot be read" : "there is no such file");
    if (openedSize > largest)
        return refuse(FormatString("it is too large: it holds %lld bytes, and no demo this program writes holds "
                                   "more than %lld",
                                   static_cast<long long>(openedSize), static_cast<long long>(largest)));
    if (static_cast<int64_t>(bytes.size()) > largest)
        return refuse(FormatString("it is too large: it holds more than %lld bytes, which no demo this program "
                                   "writes does",
                                   static_cast<long long>(largest)));
    FileReader file(bytes);
    int32_t magic = 0;
    if (!file.Long(&magic) || static_cast<uint32_t>(magic) != kDemoMagic)
        return refuse("it is not a demo file");

    int32_t version = 0;
    if (!file.Long(&version))
        return refuse("it is cut short");
    if (version < 1 || version > kDemoVersion)
        return refuse(FormatString("it is of demo version %d, which this program does not know: the file is "
                                   "damaged, or a later program wrote it",
                                   version));
    if (version >= 4)
    {
        // Every byte after the checksum is covered by it.
        int32_t size = 0;
        int32_t low = 0;
        int32_t high = 0;
        if (!file.Long(&size) || !file.Long(&low) || !file.Long(&high))
            return refuse("it is cut short");
        const size_t written = static_cast<uint32_t>(size);
        if (bytes.size() < written)
            return refuse(FormatString("it is cut short: it holds %zu of the %zu bytes it was written with",
                                       bytes.size(), written));
        if (bytes.size() > written)
            return refuse(FormatString("it is damaged: it holds %zu bytes where %zu were written", bytes.size(),
                                       written));
        const uint64_t checksum = static_cast<uint32_t>(low) | static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32;
        if (DemoChecksum(bytes) != checksum)
            return refuse("it is damaged: its bytes are not those it was written with");
    }

    int32_t seed = 0;
    file.Long(&seed);
    mRandSeed = static_cast<uint32_t>(seed);
    SeedGlobalRandom(mRandSeed);
    // The runtime's generator follows the seed too, so whatever draws from it replays.
    Platform::CSeedRand(mRandSeed);

    uint16_t versionLength = 0;
    file.Short(&versionLength);
    const std::string versionText = file.Bytes(std::min<size_t>(versionLength, 255));
    if (versionText != mProductVersion)
        return refuse("it was recorded by version '" + versionText + "' of the program, and this is version '" +
                      mProductVersion + "'");

    std::vector<DemoMarker> markers;
    if (version > 1)
    {
        int32_t blockLength = 0;
        if (!file.Long(&blockLength) || blockLength < 0 || static_cast<size_t>(blockLength) >= file.Remaining())
            return refuse("its marker list does not fit in it: the file is cut short or damaged");
        const std::string blockBytes = file.Bytes(static_cast<size_t>(blockLength));
        FileReader block(blockBytes);
        int32_t count = 0;
        block.Long(&count);
        // Markers are read while the block holds them, so a count never sizes anything.
        while (static_cast<int32_t>(markers.size()) < count)
        {
            uint16_t nameLength = 0;
            if (!block.Short(&nameLength) || block.Remaining() < static_cast<size_t>(nameLength) + 4)
                break;
            DemoMarker marker;
            marker.mName = block.Bytes(nameLength);
            block.Long(&marker.mUpdate);
            markers.push_back(marker);
        }
        if (count < 0 || static_cast<int32_t>(markers.size()) < count)
            return refuse("its marker list is damaged");
    }

    int32_t length = 0;
    if (file.Remaining() < 5 || !file.Long(&length) || length < 0)
        return refuse("it holds no recorded events: the file is cut short or damaged");
    // An earlier version's fields around the stream are shorter, so its file can stay within the
    // bound with a stream larger than any this program writes. The stream is moved into its
    // buffer, so the file's bytes are held twice at the most.
    const size_t streamBytes = file.Remaining();
    const int64_t mostEvents = std::min<int64_t>(mMaxDemoStreamBytes, Buffer::kMaxDataBytes);
    mDemoBuffer.Clear();
    if (static_cast<int64_t>(streamBytes) > mostEvents ||
        !mDemoBuffer.SetData(std::vector<uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(streamBytes), bytes.end())))
        return refuse(FormatString("it is too large: its recorded events take %zu bytes, and no demo this program "
                                   "writes holds more than %lld",
                                   streamBytes, static_cast<long long>(mostEvents)));
    mDemoLength = length;
    mDemoMarkers.insert(mDemoMarkers.end(), markers.begin(), markers.end());
    mDemoHttpResults.clear();
    mDemoBuffer.SeekFront();
    mDemoLastUpdate = 0;
    mDemoNeedsCommand = true;
    return true;
}

bool LumoAppBase::WriteDemoFile(std::string* error)
{
    const std::string native = NativePath(mDemoFileName);
    const auto fail = [&](const std::string& reason) {
        if (error)
            *error = "The demo could not be saved to:\n\"" + native + "\"\n" + reason;
        return false;
    };
    // The events reach the update at which the run ended, so that a replay knows its events have
    // run out wherever the game goes on past the last of them.
    if (mDemoLastUpdate < mUpdateCount)
        DemoWriteCommand(kDemoFiller);

    // Put together outside a Buffer, which could not hold the largest stream with its fields.
    std::string body;
    const auto putLong = [&body](int32_t value) {
        const uint32_t v = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            body += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto putBytes = [&body](const void* bytes, size_t count) {
        if (count > 0)
            body.append(static_cast<const char*>(bytes), count);
    };
    putLong(static_cast<int32_t>(mRandSeed));
    const std::string version = mProductVersion.substr(0, kMaxVersionText);
    body += static_cast<char>(version.size() & 0xFF);
    body += static_cast<char>(version.size() >> 8);
    body += version;

    Buffer markers;
    markers.WriteLong(static_cast<int32_t>(mDemoMarkers.size()));
    for (const DemoMarker& marker : mDemoMarkers)
    {
        markers.WriteString(marker.mName.substr(0, Buffer::kMaxStringLength));
        markers.WriteLong(marker.mUpdate);
    }
    putLong(markers.GetDataLen());
    putBytes(markers.GetDataPtr(), static_cast<size_t>(markers.GetDataLen()));
    putLong(mUpdateCount);

    // A stream that lost an event for want of room would replay as another run.
    const int64_t fileBytes = static_cast<int64_t>(kCheckedHeadBytes + body.size()) + mDemoBuffer.GetDataLen();
    if (mDemoBuffer.WriteRefused() || markers.WriteRefused() || fileBytes > MaxDemoFileBytes())
        return fail(FormatString("The recording is too large: a demo holds no more than %lld bytes.",
                                 static_cast<long long>(MaxDemoFileBytes())));
    putBytes(mDemoBuffer.GetDataPtr(), static_cast<size_t>(mDemoBuffer.GetDataLen()));

    // The size and the checksum let a replay refuse a file cut short or damaged before it plays.
    const uint64_t checksum = PakHash(body.data(), body.size());
    std::string head;
    for (const uint32_t value : {kDemoMagic, static_cast<uint32_t>(kDemoVersion),
                                 static_cast<uint32_t>(kCheckedHeadBytes + body.size()),
                                 static_cast<uint32_t>(checksum & 0xFFFFFFFFu), static_cast<uint32_t>(checksum >> 32)})
        for (int i = 0; i < 4; ++i)
            head += static_cast<char>((value >> (8 * i)) & 0xFF);

    // Written beside the old file and renamed over it, so a failed write keeps the old one.
    Platform::AtomicFile file;
    if (file.Open(native) && file.Write(head.data(), head.size()) && file.Write(body.data(), body.size()) &&
        file.Commit())
        return true;
    return fail(IsFolder(GetFileDir(native)) ? "The folder may be full or read-only."
                                             : "The folder does not exist.");
}

void LumoAppBase::FinishDemoRecording()
{
    if (!mRecordingDemo)
        return;
    DemoWriteThreadResults();
    std::string error;
    const bool written = WriteDemoFile(&error);
    mRecordingDemo = false;
    if (!written)
        TellWriteFailure(error);
}
} // namespace Lumo
