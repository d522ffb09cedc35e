#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The fault catcher. A fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, on an alternate stack
// on every thread started through Platform::Thread and on the installing thread) or an
// uncaught C++ exception is caught on its own thread. The handler does only what is safe inside
// a fault: it records the fault, the registers and the return addresses, runs the caller's
// in-fault hook, starts the report maker (this program run again, told so by its environment)
// and hands it the record and the process's memory map through a pipe. Then it runs the
// caller's hooks under a time limit (one that faults again or hangs loses its texts, never the
// report), waits for the report maker and ends the process with the exit code 128 + the fault's
// signal; only when no report maker could start does the fault's own signal end it.
namespace Platform
{
// Exception codes in the system's numbering.
constexpr uint32_t kAccessViolation = 0xC0000005u;
constexpr uint32_t kInPageError = 0xC0000006u;
constexpr uint32_t kIllegalInstruction = 0xC000001Du;
constexpr uint32_t kIntegerDivideByZero = 0xC0000094u;
constexpr uint32_t kStackOverflow = 0xC00000FDu;
constexpr uint32_t kFatalAppExit = 0xC0000409u;  // abort
constexpr uint32_t kCppException = 0xE06D7363u;  // an uncaught C++ exception

struct CrashRecord
{
    static constexpr int kMaxFrames = 64;
    uint32_t mCode = 0;
    int mSignal = 0;      // 0 for an uncaught exception
    uint64_t mAddress = 0;  // the instruction at fault
    uint64_t mThreadId = 0;
    // x86-64 registers.
    uint64_t mRax = 0, mRbx = 0, mRcx = 0, mRdx = 0, mRsi = 0, mRdi = 0, mRbp = 0, mRsp = 0, mRip = 0;
    uint64_t mR8 = 0, mR9 = 0, mR10 = 0, mR11 = 0, mR12 = 0, mR13 = 0, mR14 = 0, mR15 = 0;
    uint64_t mFlags = 0;
    uint16_t mCs = 0, mFs = 0, mGs = 0;
    int mFrameCount = 0;
    uint64_t mFrames[kMaxFrames] = {};  // return addresses, the fault's own first
    char mWhat[512] = {};  // an uncaught exception's type and message
};

// The pipe between the crashed process and its report maker: tagged texts.
class CrashChannel
{
public:
    explicit CrashChannel(int fd) : mFd(fd) {}
    int Fd() const { return mFd; }
    // Tags from 0 up are the caller's.
    bool Send(int tag, const std::string& text);
    // The next text; false when the other end closed or the time is up.
    bool Receive(int* tag, std::string* text, int timeoutMs);

private:
    int mFd;
};

// Texts of the crashed process's hooks, by tag, in the order sent.
using CrashTexts = std::vector<std::pair<int, std::string>>;

struct CrashHooks
{
    // Inside the fault, before the report maker starts: async-signal-safe work only.
    void (*mInFault)(const CrashRecord& record) = nullptr;
    // In the crashed process once the report maker runs: texts for it. May fault or hang.
    void (*mAfterStart)(const CrashRecord& record, CrashChannel& channel) = nullptr;
    // In the report maker: the record, the crashed process's memory map and the hooks' texts.
    void (*mMakeReport)(const CrashRecord& record, const std::string& memoryMap, const CrashTexts& texts) = nullptr;
};

// In the report maker (this program run again) makes the report and ends the process here.
// Otherwise installs the handlers for the process and the calling thread. The report maker runs
// in the working folder of the moment the handlers were installed into the process (a call while
// they stand keeps it): the folder the program was started from, not the data folder it changes
// into later.
void InstallCrashHandlers(const CrashHooks& hooks);
void UninstallCrashHandlers();
// The alternate signal stack of the calling thread; kept until the thread ends.
void PrepareThreadForCrashes();

// Where a code address lies, from a memory map in the form of /proc/<pid>/maps: the module's
// file, its ELF section (its number in the file, the first real one being 1) and the offset in
// it, and the nearest symbol of the module's symbol table, demangled. False when no module file
// holds the address.
struct CodeLocation
{
    std::string mModule;
    unsigned mSection = 0;
    uint64_t mOffset = 0;
    std::string mSymbol;  // empty when the module has no symbol there
    uint64_t mDisplacement = 0;
};
bool LocateCode(const std::string& memoryMap, uint64_t address, CodeLocation* location);

// The function symbols of a module file with their places as LocateCode gives them, and their
// names as stored (mangled); false when the file is no readable ELF file.
struct ModuleSymbol
{
    unsigned mSection = 0;
    uint64_t mOffset = 0;
    std::string mName;
};
bool ListModuleSymbols(const std::string& path, std::vector<ModuleSymbol>* symbols);

// The system's name, release and build, for crash texts.
std::string SystemVersionText();
// A symbol's source-level name; the name itself when it is not a mangled one.
std::string DemangleSymbol(const std::string& name);

// Writes a file from inside a fault: no allocation, no lock. The bytes go to a file beside the
// target, renamed over it by Commit, so a write that fails keeps the old file.
class FaultFileWriter
{
public:
    FaultFileWriter() = default;
    ~FaultFileWriter();
    FaultFileWriter(const FaultFileWriter&) = delete;
    FaultFileWriter& operator=(const FaultFileWriter&) = delete;

    bool Open(const char* path);
    void Write(const void* bytes, size_t count);
    bool Commit();

private:
    bool Flush();

    int mFd = -1;
    bool mFailed = false;
    size_t mUsed = 0;
    char mPath[4096] = {};
    char mTemp[4104] = {};
    unsigned char mBuffer[4096] = {};
};
} // namespace Platform
