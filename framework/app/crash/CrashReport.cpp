// The crash window and the report upload, run by the report maker. Until the system font draws
// real windows they are message boxes with the same captions and buttons, and a line editor for
// the comment; headless, all of them answer from their scripts.
#include "framework/app/crash/CrashCatcher.h"

#include "framework/app/net/HTTPTransfer.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/SimpleDialogs.h"

#include <cstdio>

namespace Lumo
{
namespace
{
// Plain constants: the report maker may run during static initialisation.
constexpr const char* kBoundary = "---------------------------7d3e1f30eec";
constexpr size_t kMaxUserText = 8191;
// Without a window to offer Abort, a server that never answers is given up after this long.
constexpr uint32_t kSubmitLimitMs = 60000;

std::string FormPart(const std::string& name, const std::string& value)
{
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// Sends the report and follows the transfer; true when the dialog is over, false to offer a retry.
bool SubmitCrashReport(bool withAttachment)
{
    GlobalHTTPTransfer.SendRequest(CrashCatcher::mReportHost, CrashCatcher::BuildReportRequest(withAttachment));
    std::fprintf(stderr, "[Submitting Report] Please Wait\n");
    uint32_t waited = 0;
    int result = HTTPTransfer::kInProgress;
    while ((result = GlobalHTTPTransfer.GetResultCode()) == HTTPTransfer::kIdle || result == HTTPTransfer::kInProgress)
    {
        if (waited >= kSubmitLimitMs)
            GlobalHTTPTransfer.Abort();
        Platform::SleepMs(20);
        waited += 20;
    }
    if (result == HTTPTransfer::kFinished || result == HTTPTransfer::kAborted)
        return true;
    GlobalHTTPTransfer.Reset();
    return false;
}
} // namespace

std::string CrashCatcher::BuildReportRequest(bool withAttachment)
{
    std::string body;
    for (const auto& field : mReportFields)
        body += FormPart(field.first, field.second);
    body += FormPart("prod", mProductName);
    body += FormPart("version", mProductVersion);
    body += FormPart("usertext", mUserText);
    body += FormPart("errortitle", mErrorTitle);
    body += FormPart("errortext", mErrorText);
    if (mHasAttachment && withAttachment)
    {
        // A file that cannot be read gives its part with no bytes.
        std::string bytes;
        if (!Platform::ReadWholeFile(Platform::ResolvePath(mAttachmentFile), bytes))
            bytes.clear();
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"hollin.dmo\"\r\n" +
                "Content-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
    }
    body += std::string("--") + kBoundary + "--\r\n";
    return std::string("POST /grandio_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=") + kBoundary +
           "\r\nUser-Agent: Mozilla/4.0 (compatible; hollin)\r\nHost: " + mReportHost + "\r\n" +
           FormatString("Content-Length: %d\r\n", static_cast<int>(body.size())) + "Connection: close\r\n\r\n" + body;
}

void CrashCatcher::ShowCrashDialog(const std::string& title, const std::string& text)
{
    mErrorTitle = title;
    mErrorText = text;
    const std::string shown = std::string(mHeaderText) + "\n\n" + text;
    // Nothing can be sent without a configured server, nor without the application's texts.
    if (mReportHost.empty() || !mHasApp)
    {
        Platform::ShowMessageBoxButtons(nullptr, shown, "Fatal Error!", {"Close Now"}, 0, Platform::MB_ICONERROR);
        return;
    }
    if (Platform::ShowMessageBoxButtons(nullptr, shown, "Fatal Error!", {"Send Report", "Close Now"}, 1,
                                        Platform::MB_ICONERROR) != 0)
        return;

    std::fprintf(stderr, "[Error Details] %s\n", mHelpText);
    std::string comment;
    if (!Platform::EditLine(nullptr, "Error Details", comment))
        return;
    mUserText = comment.substr(0, kMaxUserText);

    // The user sees what goes, and the recording (typed and pasted text, file contents) goes
    // only when agreed to.
    std::string summary = "The report is sent unencrypted to " + mReportHost + ". It holds:";
    for (const auto& field : mReportFields)
        summary += " " + field.first + ",";
    summary += " the product and its version, your comment, and the error text shown before.";
    bool attach = false;
    if (mHasAttachment)
    {
        summary += "\n\nThe recording of this session (" + GetFileNameOnly(mAttachmentFile) +
                   ") may go with it: it holds everything typed, pasted and read from files in the session. "
                   "Send the recording too?";
        const int answer = Platform::ShowMessageBox(nullptr, summary, "Send Report",
                                                    Platform::MB_YESNOCANCEL | Platform::MB_ICONQUESTION |
                                                        Platform::MB_DEFBUTTON2);
        if (answer != Platform::IDYES && answer != Platform::IDNO)
            return;
        attach = answer == Platform::IDYES;
    }
    else if (Platform::ShowMessageBox(nullptr, summary, "Send Report", Platform::MB_OKCANCEL | Platform::MB_ICONQUESTION) !=
             Platform::IDOK)
    {
        return;
    }

    while (!SubmitCrashReport(attach))
    {
        if (Platform::ShowMessageBox(nullptr, mConnectFailedText, "Connection Failed",
                                     Platform::MB_RETRYCANCEL | Platform::MB_ICONERROR) != Platform::IDRETRY)
            return;
    }
}
} // namespace Lumo
