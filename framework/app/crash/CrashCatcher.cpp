/*
 * Catches a process crash and turns it into a readable report in three stages, all wired up by an
 * installer object during static initialisation. InFault runs inside the fault and has the host
 * write its demo. SendApplicationTexts runs in the crashed process and sends tagged texts over the
 * channel. MakeReport runs in the report maker: it collects those texts into CrashCatcher's static
 * members, builds the text from the crash record, and copies it to the clipboard. It then swaps
 * section:offset addresses for map file names, writes crash.txt and shows the dialog. gCrashHost
 * is the crashed side's only link to the application and is null until a host sets it.
 */
#include "framework/app/crash/CrashCatcher.h"

#include "framework/app/crash/CrashHost.h"
#include "framework/app/net/HTTPTransfer.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "platform/Clipboard.h"
#include "platform/Crash.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstdlib>

namespace Lumo
{
namespace
{
// Tags of the texts the crashed process hands to the report maker.
enum CrashTextTag
{
    // Tags count up from 1. Both the sender and MakeReport use these names, so a tag inserted in
    // the middle renumbers every later one on both sides at once.
    kTextHasApp = 1,
    kTextPlayingDemo,
    kTextProductName,
    kTextProductVersion,
    kTextAttachment,
    kTextCrashInfo,
    kTextField
};

// Pairs an exception code with the name BuildCrashText prints for it.
struct ExceptionName
{
    uint32_t mCode;
    const char* mName;
};

// Searched from the top; ended by 0xFFFFFFFF.
constexpr ExceptionName kCrashExceptionNames[] = {
    {0x40000005, "Segment Notification"}, {0x80000003, "Breakpoint"}, {0x80000004, "Single step"},
    {0x00000000, "Wait 0"}, {0x00000080, "Abandoned Wait 0"}, {0x000000C0, "User APC"}, {0x00000102, "Timeout"},
    {0x00000103, "Pending"}, {0x80000001, "Guard Page Violation"}, {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"}, {0xC0000006, "In Page Error"}, {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"}, {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"}, {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"}, {0xC000008E, "Divide by Zero"}, {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"}, {0xC0000091, "Float Overflow"}, {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"}, {0xC0000094, "Integer Divide by Zero"}, {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"}, {0xC00000FD, "Stack Overflow"}, {0xC000013A, "Ctrl+C Exit"},
    {0xFFFFFFFF, nullptr}};

// The demo was closed and written inside the fault; it becomes the attachment.
volatile bool gDemoClosed = false;

// True only when count is non-zero, the whole span [at, at + count) lies inside text, and every
// character in it is a hex digit.
bool IsHex(const std::string& text, size_t at, size_t count)
{
    if (count == 0 || at + count > text.size())
        return false;
    for (size_t i = at; i < at + count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Parses the span as base 16 without checking it, so callers test it with IsHex first. For
// example, "00401A00" gives 0x401A00.
uint32_t Hex(const std::string& text, size_t at, size_t count)
{
    return static_cast<uint32_t>(std::strtoul(text.substr(at, count).c_str(), nullptr, 16));
}

// Runs inside the fault. It records whether the host managed to write its closed demo, so that
// SendApplicationTexts can attach it afterwards.
void InFault(const Platform::CrashRecord&)
{
    CrashHost* app = gCrashHost;
    if (app != nullptr)
        gDemoClosed = app->WriteClosedDemo();
}

// In the crashed process, under the time limit: whatever fails here costs only its own text.
void SendApplicationTexts(const Platform::CrashRecord&, Platform::CrashChannel& channel)
{
    CrashHost* app = gCrashHost;
    if (app == nullptr)
        return;
    // Sent first and only when a host exists. MakeReport sets mHasApp from it, which gates the
    // clipboard copy.
    channel.Send(kTextHasApp, "1");
    channel.Send(kTextPlayingDemo, app->IsPlayingDemo() ? "1" : "0");
    channel.Send(kTextProductName, app->GetCrashProductName());
    channel.Send(kTextProductVersion, app->GetCrashProductVersion());
    if (gDemoClosed)
    {
        // The fixed buffer and its size go to ClosedDemoPath, which fills in the path.
        char path[4096];
        app->ClosedDemoPath(path, sizeof path);
        channel.Send(kTextAttachment, path);
    }
    // OnCrash runs after the demo attachment is sent and before the attachment file, crash info
    // and fields are read.
    app->OnCrash();
    const std::string attachment = app->GetCrashAttachmentFile();
    if (!attachment.empty())
        channel.Send(kTextAttachment, attachment);
    channel.Send(kTextCrashInfo, app->GetCrashInfo());
    std::map<std::string, std::string> fields;
    app->GetCrashReportFields(fields);
    // Each field travels as key, NUL, value; for example {"user","ann"} becomes "user\0ann", and
    // MakeReport splits it again at the first NUL.
    for (const auto& field : fields)
        channel.Send(kTextField, field.first + '\0' + field.second);
    app->StopDemoForCrash();
}

// The report maker: the program run again, with the record and texts of the crashed process.
void MakeReport(const Platform::CrashRecord& record, const std::string& memoryMap, const Platform::CrashTexts& texts)
{
    std::string info;
    for (const auto& text : texts)
    {
        switch (text.first)
        {
        // Tags MakeReport does not know fall to default and are ignored.
        case kTextHasApp: CrashCatcher::mHasApp = true; break;
        case kTextPlayingDemo: CrashCatcher::mPlayingDemo = text.second == "1"; break;
        case kTextProductName: CrashCatcher::mProductName = text.second; break;
        case kTextProductVersion: CrashCatcher::mProductVersion = text.second; break;
        // A later attachment overwrites an earlier one, so when both the closed demo and the
        // host's attachment file arrive, the host's file is kept.
        case kTextAttachment:
            CrashCatcher::mAttachmentFile = text.second;
            CrashCatcher::mHasAttachment = true;
            break;
        case kTextCrashInfo: info = text.second; break;
        case kTextField:
        {
            // A field without a NUL is dropped. For a repeated key, the last value wins.
            const size_t split = text.second.find('\0');
            if (split != std::string::npos)
                CrashCatcher::mReportFields[text.second.substr(0, split)] = text.second.substr(split + 1);
            break;
        }
        default: break;
        }
    }
    // An unset variable leaves the report host empty.
    const char* host = std::getenv("LUMO_CRASH_REPORT_HOST");
    CrashCatcher::mReportHost = host != nullptr ? host : "";

    std::string title;
    std::string text = CrashCatcher::BuildCrashText(record, memoryMap, info, &title);
    // The clipboard gets the text before names are put in; a demo playing leaves it alone.
    if (CrashCatcher::mHasApp && !CrashCatcher::mPlayingDemo)
        Platform::SetClipboardText(text);
    // Names go in after the clipboard copy, so only the log and the dialog show them. An empty or
    // missing map file leaves the text unchanged.
    CrashCatcher::LookupMapFileSymbol(text, CrashCatcher::ReadMapFile());
    CrashCatcher::WriteCrashLog(text);
    CrashCatcher::ShowCrashDialog(title, text);
}
} // namespace

// Read by every crash hook, which does nothing for the application while it is null.
std::atomic<CrashHost*> gCrashHost{nullptr};

// Built before the crash catcher below, which may run the report maker during static
// initialisation.
HTTPTransfer GlobalHTTPTransfer;

// These statics are filled by MakeReport in the report maker, then read by the report and dialog
// code.
std::string CrashCatcher::mAttachmentFile;
bool CrashCatcher::mHasAttachment = false;
bool CrashCatcher::mHasApp = false;
bool CrashCatcher::mPlayingDemo = false;
std::string CrashCatcher::mProductName;
std::string CrashCatcher::mProductVersion;
std::map<std::string, std::string> CrashCatcher::mReportFields;
std::string CrashCatcher::mErrorTitle;
std::string CrashCatcher::mErrorText;
std::string CrashCatcher::mUserText;
std::string CrashCatcher::mReportHost;
const char* const CrashCatcher::mHeaderText = "An unexpected error has occured!";
const char* const CrashCatcher::mHelpText =
    "Please help out by providing as much information as you can about this crash.";
const char* const CrashCatcher::mConnectFailedText = "Failed to connect to server.";

// Registers the three stages with the platform layer: during the fault, after the report maker
// starts, and inside the report maker.
void CrashCatcher::Install()
{
    Platform::CrashHooks hooks;
    hooks.mInFault = InFault;
    hooks.mAfterStart = SendApplicationTexts;
    hooks.mMakeReport = MakeReport;
    Platform::InstallCrashHandlers(hooks);
}

namespace
{
// Armed from static initialisation to the end of the process.
struct CrashCatcherInstaller
{
    // A global object, so the handlers are installed during static initialisation and removed by
    // its destructor at exit.
    CrashCatcherInstaller() { CrashCatcher::Install(); }
    ~CrashCatcherInstaller() { Platform::UninstallCrashHandlers(); }
} gCrashCatcherInstaller;
} // namespace

std::string CrashCatcher::BuildCrashText(const Platform::CrashRecord& record, const std::string& memoryMap,
                                         const std::string& crashInfo, std::string* errorTitle)
{
    std::string text;
    const ExceptionName* name = kCrashExceptionNames;
    // The search stops on a matching code or on the 0xFFFFFFFF end entry. Its null name selects
    // the "Unknown exception" line, which a record whose code is 0xFFFFFFFF also gets.
    while (name->mCode != 0xFFFFFFFF && name->mCode != record.mCode)
        ++name;
    const unsigned long long address = record.mAddress;
    const unsigned long long thread = record.mThreadId;
    if (name->mName != nullptr)
        text += FormatString("Exception: %s (code 0x%x) at address %08llX in thread %llX\r\n", name->mName,
                             record.mCode, address, thread);
    else
        text += FormatString("Unknown exception: (code 0x%x) at address %08llX in thread %llX\r\n", record.mCode,
                             address, thread);
    if (record.mWhat[0] != '\0')
        text += std::string("Thrown: ") + record.mWhat + "\r\n";

    Platform::CodeLocation where;
    // The section and offset found here make both the Logical Address line and the title, for
    // example "Exception at 0001:00002345".
    Platform::LocateCode(memoryMap, record.mAddress, &where);
    text += "Module: " + GetFileNameOnly(where.mModule) + "\r\n";
    text += FormatString("Logical Address: %04X:%08X\r\n\r\n", where.mSection, static_cast<unsigned>(where.mOffset));
    *errorTitle = FormatString("Exception at %04X:%08X", where.mSection, static_cast<unsigned>(where.mOffset));

    // The stack: a frame whose module names it shows the name, any other its logical address.
    for (int i = 0; i < record.mFrameCount && i < Platform::CrashRecord::kMaxFrames; ++i)
    {
        const unsigned long long pc = record.mFrames[i];
        Platform::CodeLocation frame;
        Platform::LocateCode(memoryMap, pc, &frame);
        if (!frame.mSymbol.empty())
            text += FormatString("%016llX %s+%llX\r\n", pc, frame.mSymbol.c_str(),
                                 static_cast<unsigned long long>(frame.mDisplacement));
        else
            text += FormatString("%016llX  %04X:%08X %s\r\n", pc, frame.mSection, static_cast<unsigned>(frame.mOffset),
                                 GetFileNameOnly(frame.mModule).c_str());
    }
    text += "\r\n";

    // Widens each register to unsigned long long to match %llX.
    const auto r = [](uint64_t value) { return static_cast<unsigned long long>(value); };
    text += FormatString("RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX\r\n", r(record.mRax), r(record.mRbx),
                         r(record.mRcx), r(record.mRdx));
    text += FormatString("RSI:%016llX RDI:%016llX R8:%016llX R9:%016llX\r\n", r(record.mRsi), r(record.mRdi),
                         r(record.mR8), r(record.mR9));
    text += FormatString("R10:%016llX R11:%016llX R12:%016llX R13:%016llX\r\n", r(record.mR10), r(record.mR11),
                         r(record.mR12), r(record.mR13));
    text += FormatString("R14:%016llX R15:%016llX\r\n", r(record.mR14), r(record.mR15));
    text += FormatString("RIP:%016llX RSP:%016llX  RBP:%016llX\r\n", r(record.mRip), r(record.mRsp), r(record.mRbp));
    text += FormatString("CS:%04X FS:%04X GS:%04X\r\n", record.mCs, record.mFs, record.mGs);
    text += FormatString("Flags:%08llX\r\n\r\n", r(record.mFlags));

    text += "System Ver: " + Platform::SystemVersionText() + "\r\n";
    if (!crashInfo.empty())
        text += "\r\n" + crashInfo;
    return text;
}

// First reads the map file line by line. Symbol lines have hex section and offset at columns 1 and
// 6 and a name from column 21. A "Line numbers" line sets the current source file from its
// parentheses. 80-character lines carry four 20-character entries of line number, section and
// offset. Then every section:offset in text is replaced by the nearest symbol at or below it, plus
// the nearest source line.
void CrashCatcher::LookupMapFileSymbol(std::string& text, const std::string& mapFile)
{
    using Key = std::pair<uint32_t, uint32_t>;
    std::map<Key, std::string> symbols;
    std::map<Key, std::pair<std::string, int>> lines;
    std::string sourceFile;
    size_t start = 0;
    while (start < mapFile.size())
    {
        size_t end = mapFile.find('\n', start);
        if (end == std::string::npos)
            end = mapFile.size();
        std::string line = mapFile.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line over 4095 characters ends parsing of the whole file, not just that line.
        if (line.size() > 4095)
            break;
        if (line.size() > 22 && line[5] == ':')
        {
            if (!IsHex(line, 1, 4) || !IsHex(line, 6, 8))
                continue;
            const size_t blank = line.find(' ', 21);
            if (line[20] == ' ' && blank != std::string::npos)
                symbols[{Hex(line, 1, 4), Hex(line, 6, 8)}] = line.substr(21, blank - 21);
        }
        else if (line.compare(0, 12, "Line numbers") == 0)
        {
            const size_t open = line.find('(');
            const size_t close = line.rfind(')');
            const size_t from = open == std::string::npos ? line.size() : open + 1;
            // Without '(' the name is empty. Without a ')' after it, the name runs to the end of
            // the line.
            sourceFile = line.substr(from, close == std::string::npos || close < from ? std::string::npos : close - from);
        }
        else if (!sourceFile.empty() && line.size() == 80)
        {
            for (size_t c = 0; c < 80; c += 20)
                if (IsHex(line, c + 7, 4) && IsHex(line, c + 12, 8))
                    lines[{Hex(line, c + 7, 4), Hex(line, c + 12, 8)}] = {sourceFile,
                                                                          std::atoi(line.substr(c, 6).c_str())};
        }
    }
    // Without symbols nothing is replaced, even if line entries were read.
    if (symbols.empty())
        return;

    // The entry with the greatest key not above the address, in the address's own section.
    const auto atOrBelow = [](const auto& table, const Key& key) {
        auto it = table.upper_bound(key);
        if (it == table.begin())
            return table.end();
        --it;
        return it->first.first == key.first ? it : table.end();
    };
    // Starts at 4 so the four characters before each ':' exist. Each colon with four hex digits
    // before it and up to eight after it is a candidate.
    for (size_t i = 4; i < text.size(); ++i)
    {
        if (text[i] != ':' || !IsHex(text, i - 4, 4))
            continue;
        const size_t digits = std::min<size_t>(8, text.size() - i - 1);
        if (!IsHex(text, i + 1, digits))
            continue;
        const Key key{Hex(text, i - 4, 4), Hex(text, i + 1, digits)};
        const auto symbol = atOrBelow(symbols, key);
        if (symbol == symbols.end())
            continue;
        std::string replacement = Platform::DemangleSymbol(symbol->second);
        // For example, key offset 0x1800 against a symbol at 0x1000 appends "+0x800". An exact hit
        // appends nothing.
        if (key.second != symbol->first.second)
            replacement += FormatString("+0x%X", key.second - symbol->first.second);
        const auto line = atOrBelow(lines, key);
        if (line != lines.end())
            replacement += FormatString("\r\n    %s line %d +0x%X", line->second.first.c_str(), line->second.second,
                                        key.second - line->first.second);
        // Replaces the four section digits, the colon and the offset digits.
        text.replace(i - 4, 5 + digits, replacement);
        // Names are not read again as addresses.
        i = i - 4 + replacement.size() - 1;
    }
}

// Reads the first non-folder *.map entry the search returns from the working folder. If none is
// found, it returns an empty string.
std::string CrashCatcher::ReadMapFile()
{
    Platform::FileSearch search;
    Platform::FindEntry entry;
    std::string bytes;
    if (search.First(Platform::WorkingFolder() + "/*.map", entry))
    {
        do
        {
            if (!entry.mIsFolder)
            {
                Platform::ReadWholeFile(Platform::WorkingFolder() + "/" + entry.mName, bytes);
                break;
            }
        } while (search.Next(entry));
    }
    return bytes;
}

void CrashCatcher::WriteCrashLog(const std::string& text)
{
    // Replaced whole or not at all: a failed write leaves the earlier report readable.
    const std::string log = text + "\n";
    Platform::WriteFileAtomic(Platform::ResolvePath("crash.txt"), log.data(), log.size());
}
} // namespace Lumo
