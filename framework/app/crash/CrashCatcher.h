#pragma once

// May include: framework/app/crash, framework/app/net, framework/widgets and the floors below it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Platform
{
struct CrashRecord;
}

namespace Lumo
{
// Turns any fault of the process into a readable report. Armed from static initialisation to
// the end of the process. Inside the fault only the recording is done, and a demo being
// recorded is closed and written; the report maker (the program run again) builds the crash
// text, copies it to the clipboard, resolves it against a map file, writes crash.txt and runs
// the crash window, from which a report may be sent to a configured server with the user's
// consent. The application's hooks run in the crashed process under a time limit and only add
// their texts.
class CrashCatcher
{
public:
    // Installed by a static object; safe to call again.
    static void Install();

    // The crash text of a record: exception, module and logical address, stack, registers,
    // system and the application's information. memoryMap places addresses in modules.
    static std::string BuildCrashText(const Platform::CrashRecord& record, const std::string& memoryMap,
                                      const std::string& crashInfo, std::string* errorTitle);
    // Replaces the logical addresses ("SSSS:OOOOOOOO") in the text by the names and source lines
    // of a linker map file's text.
    static void LookupMapFileSymbol(std::string& text, const std::string& mapFile);
    // The map file of the working folder ("*.map", the first by name), or "" when there is none.
    static std::string ReadMapFile();
    // crash.txt in the working folder (the report maker's: the folder the program was started
    // from); skipped without a message when it cannot be written.
    static void WriteCrashLog(const std::string& text);

    // The crash window and the upload.
    static void ShowCrashDialog(const std::string& title, const std::string& text);
    // The report request, byte for byte; the attachment part only when it is agreed to.
    static std::string BuildReportRequest(bool withAttachment);

    // What the report is built from, filled in the report maker.
    static std::string mAttachmentFile;
    static bool mHasAttachment;
    static bool mHasApp;          // the crash happened while the application existed
    static bool mPlayingDemo;     // ... and was playing a demo: the clipboard stays untouched
    static std::string mProductName;
    static std::string mProductVersion;
    static std::map<std::string, std::string> mReportFields;
    static std::string mErrorTitle;
    static std::string mErrorText;
    static std::string mUserText;
    // The report server, from the setting LUMO_CRASH_REPORT_HOST; empty: nothing is ever sent.
    static std::string mReportHost;
    static const char* const mHeaderText;
    static const char* const mHelpText;
    static const char* const mConnectFailedText;
};
} // namespace Lumo
