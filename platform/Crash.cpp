/*
 * Turns fatal signals and std::terminate into crash reports made by a second copy of the program.
 * On a fault, the first thread to claim it records its registers and return addresses in gRecord,
 * runs the in-fault hook, and starts /proc/self/exe with a pipe whose number is passed in
 * kMakerVariable. The crashed process sends the record, its memory map and the after-start hook's
 * texts through that pipe, then waits for the maker and exits. In the child, InstallCrashHandlers
 * finds the variable and runs RunReportMaker, which reads everything, calls the make-report hook
 * and exits. LocateCode and ListModuleSymbols turn addresses into module, section and symbol by
 * reading the map text and mapping the ELF files, and FaultFileWriter writes a report to a
 * temporary file that replaces its target only on Commit.
 */
#include "platform/Crash.h"

#include <cxxabi.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <typeinfo>

extern char** environ;

namespace Platform
{
namespace
{
// When this variable is present, the process is the report maker, and its value is the pipe's read
// descriptor.
constexpr const char* kMakerVariable = "LUMO_CRASH_REPORT_FD";
// gPrevious is indexed in parallel with this array.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The maker appends pieces with this tag to the memory-map text; it keeps pieces with any other
// tag as hook texts.
constexpr int kMapsTag = -1;
// The alarm given to the after-start hook; the maker waits three seconds longer than this for each
// piece.
constexpr int kHookSeconds = 5;
// How long the maker waits for the raw record before it exits with code 2.
constexpr int kRecordWaitMs = 10000;
// Room for the handler's own frames, sanitizer runtimes included.
constexpr size_t kAltStackSize = 256 * 1024;

// Overwritten on every InstallCrashHandlers call, including calls after the first.
CrashHooks gHooks;
bool gInstalled = false;
// Filled when the handlers are installed, and put back by UninstallCrashHandlers.
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];
std::terminate_handler gPreviousTerminate = nullptr;

// The fault being handled: the thread that owns it, and the way out of a failing hook.
std::atomic<long> gCrashingThread{0};
// Set only while the after-start hook runs; a fault or an alarm in that window jumps back through
// gHookJump.
volatile sig_atomic_t gInHooks = 0;
sigjmp_buf gHookJump;
// A global, so the handler fills it without allocating; it crosses the pipe as raw bytes of
// sizeof(CrashRecord).
CrashRecord gRecord;
// What the report maker is started with, prepared without allocating. It runs in the working
// folder of the moment the handlers were installed: a program that changes into its data folder
// afterwards keeps its reports out of it.
char gMakerVariable[64];
// Holds pointers into environ plus the maker variable, ending in a null entry.
char* gMakerEnvironment[1024];
// Left empty when getcwd fails, and then the maker stays in the crashed process's folder.
char gReportFolder[4096];

// The kernel's thread id, which is the same value in every handler running on that thread.
long CurrentThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

// Moves all bytes through the pipe, again after an interruption. Reads wait at most timeoutMs
// for each piece; async-signal-safe.
bool MoveAll(int fd, char* p, size_t count, bool reading, int timeoutMs)
{
    while (count > 0)
    {
        pollfd wait{fd, POLLIN, 0};
        const int ready = reading ? ::poll(&wait, 1, timeoutMs) : 1;
        const ssize_t n = ready <= 0 ? ready : reading ? ::read(fd, p, count) : ::write(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* bytes, size_t count)
{
    return MoveAll(fd, const_cast<char*>(static_cast<const char*>(bytes)), count, false, 0);
}

bool ReadAll(int fd, void* bytes, size_t count, int timeoutMs)
{
    return MoveAll(fd, static_cast<char*>(bytes), count, true, timeoutMs);
}

// The header is two 32-bit values, tag then length, followed by the bytes; a 4096-byte map chunk
// therefore sends 8 + 4096 bytes. Receive reads the same layout.
bool SendTagged(int fd, int32_t tag, const void* bytes, size_t count)
{
    const int32_t head[2] = {tag, static_cast<int32_t>(count)};
    return WriteAll(fd, head, sizeof head) && WriteAll(fd, bytes, count);
}

// The exception code of a signal, in the system's numbering.
uint32_t CodeOf(int signal, const siginfo_t* info, uint64_t rsp)
{
    switch (signal)
    {
    case SIGSEGV:
    {
        // A fault just below the stack pointer is the stack running out.
        const uint64_t address = reinterpret_cast<uint64_t>(info->si_addr);
        // The check needs a kernel-raised fault (si_code > 0) within 64 KiB either side of rsp;
        // for example, rsp 0x7000 and address 0x6ff8 counts as stack overflow.
        if (info->si_code > 0 && address + 65536 >= rsp && address <= rsp + 65536)
            return kStackOverflow;
        return kAccessViolation;
    }
    // Misaligned access has its own code; every other bus error counts as an in-page error.
    case SIGBUS: return info->si_code == BUS_ADRALN ? 0x80000002u : kInPageError;
    case SIGFPE:
        switch (info->si_code)
        {
        case FPE_INTDIV: return kIntegerDivideByZero;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        // FPE codes not listed count as integer division by zero.
        default: return kIntegerDivideByZero;
        }
    case SIGILL: return info->si_code == ILL_PRVOPC ? 0xC0000096u : kIllegalInstruction;
    // SIGABRT, and anything else, maps to kFatalAppExit.
    default: return kFatalAppExit;
    }
}

// Copies the x86-64 general registers from the signal context. REG_CSGSFS packs cs, gs and fs into
// bits 0-15, 16-31 and 32-47, and the fault address is taken as rip.
void RecordContext(const ucontext_t* context, CrashRecord* record)
{
    const greg_t* r = context->uc_mcontext.gregs;
    record->mRax = static_cast<uint64_t>(r[REG_RAX]);
    record->mRbx = static_cast<uint64_t>(r[REG_RBX]);
    record->mRcx = static_cast<uint64_t>(r[REG_RCX]);
    record->mRdx = static_cast<uint64_t>(r[REG_RDX]);
    record->mRsi = static_cast<uint64_t>(r[REG_RSI]);
    record->mRdi = static_cast<uint64_t>(r[REG_RDI]);
    record->mRbp = static_cast<uint64_t>(r[REG_RBP]);
    record->mRsp = static_cast<uint64_t>(r[REG_RSP]);
    record->mRip = static_cast<uint64_t>(r[REG_RIP]);
    record->mR8 = static_cast<uint64_t>(r[REG_R8]);
    record->mR9 = static_cast<uint64_t>(r[REG_R9]);
    record->mR10 = static_cast<uint64_t>(r[REG_R10]);
    record->mR11 = static_cast<uint64_t>(r[REG_R11]);
    record->mR12 = static_cast<uint64_t>(r[REG_R12]);
    record->mR13 = static_cast<uint64_t>(r[REG_R13]);
    record->mR14 = static_cast<uint64_t>(r[REG_R14]);
    record->mR15 = static_cast<uint64_t>(r[REG_R15]);
    record->mFlags = static_cast<uint64_t>(r[REG_EFL]);
    const uint64_t segments = static_cast<uint64_t>(r[REG_CSGSFS]);
    record->mCs = static_cast<uint16_t>(segments & 0xFFFF);
    record->mGs = static_cast<uint16_t>((segments >> 16) & 0xFFFF);
    record->mFs = static_cast<uint16_t>((segments >> 32) & 0xFFFF);
    record->mAddress = record->mRip;
}

// Return addresses from the fault outwards; the handler's own frames are left out.
void RecordFrames(CrashRecord* record)
{
    // The extra 16 slots leave room for the handler's frames, which come before the faulting one.
    void* frames[CrashRecord::kMaxFrames + 16];
    const int count = ::backtrace(frames, CrashRecord::kMaxFrames + 16);
    int first = 0;
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<uint64_t>(frames[i]) == record->mRip)
        {
            first = i;
            break;
        }
    record->mFrameCount = 0;
    if (first == 0 && record->mRip != 0)
        record->mFrames[record->mFrameCount++] = record->mRip;
    for (int i = first; i < count && record->mFrameCount < CrashRecord::kMaxFrames; ++i)
        record->mFrames[record->mFrameCount++] = reinterpret_cast<uint64_t>(frames[i]);
}

// Copies environ's pointers, skipping any entry that starts with the variable name, and appends
// "NAME=fd"; with fd 5 that is "LUMO_CRASH_REPORT_FD=5".
void PrepareMakerEnvironment(int fd)
{
    std::snprintf(gMakerVariable, sizeof gMakerVariable, "%s=%d", kMakerVariable, fd);
    size_t n = 0;
    // Stops two slots short of the end, keeping room for the maker variable and the null
    // terminator.
    for (char** e = environ; e != nullptr && *e != nullptr && n + 2 < sizeof gMakerEnvironment / sizeof(char*); ++e)
        if (std::strncmp(*e, kMakerVariable, std::strlen(kMakerVariable)) != 0)
            gMakerEnvironment[n++] = *e;
    gMakerEnvironment[n++] = gMakerVariable;
    gMakerEnvironment[n] = nullptr;
}

// The final _exit only runs if the raised signal did not end the process.
void EndProcess(int signal)
{
    // As the fault itself would have ended it, without running anything more of ours.
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    ::sigaction(signal, &plain, nullptr);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Only the crashing thread, and only while it is inside the hook, jumps; an alarm on any other
// thread just returns.
void OnAlarm(int)
{
    if (gInHooks && gCrashingThread == CurrentThreadId())
        ::siglongjmp(gHookJump, 1);
}

// The fault's work after the record is made.
void HandleCrash(int endSignal)
{
    if (gHooks.mInFault != nullptr)
        gHooks.mInFault(gRecord);

    int fds[2];
    pid_t maker = -1;
    // Both ends start close-on-exec; after that, only the read end is made inheritable for the
    // maker.
    if (::pipe2(fds, O_CLOEXEC) == 0)
    {
        // The maker's end survives its exec; ours does not.
        ::fcntl(fds[0], F_SETFD, 0);
        PrepareMakerEnvironment(fds[0]);
        // Static arrays keep the argument vector ready without allocating inside the handler.
        static char name[] = "crash-report";
        static char* arguments[] = {name, nullptr};
        const pid_t crashed = ::getpid();
        // A bare fork: the library's fork handlers take locks the fault may hold.
        maker = static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr));
        if (maker == 0)
        {
            // The crash window goes with the crashed process, however that ends, and ends on
            // the quit signals whatever the faulting thread had blocked.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before PR_SET_PDEATHSIG took effect, the child exits at once.
            if (::getppid() != crashed)
                ::_exit(127);
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (gReportFolder[0] != '\0' && ::chdir(gReportFolder) != 0)
            {
                // Left where the process was: the report still gets made.
            }
            ::execve("/proc/self/exe", arguments, gMakerEnvironment);
            ::_exit(127);
        }
        ::close(fds[0]);
    }
    if (maker > 0)
    {
        // A maker that is gone must not end this process before its own signal does.
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
        // The record goes first, as raw bytes; the maker reads exactly sizeof(CrashRecord) before
        // any tagged piece.
        WriteAll(fds[1], &gRecord, sizeof gRecord);
        // The memory map lets the maker place every address in its module and section.
        const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        char chunk[4096];
        ssize_t n = 0;
        // The map is sent in chunks of at most 4096 bytes, each tagged kMapsTag, and the maker
        // concatenates them.
        while (maps >= 0 && (n = ::read(maps, chunk, sizeof chunk)) > 0)
            SendTagged(fds[1], kMapsTag, chunk, static_cast<size_t>(n));
        if (maps >= 0)
            ::close(maps);

        if (gHooks.mAfterStart != nullptr)
        {
            // A hook that faults comes back here through the handler, one that hangs through
            // the alarm.
            struct sigaction alarm{};
            alarm.sa_handler = OnAlarm;
            alarm.sa_flags = SA_NODEFER | SA_ONSTACK;
            ::sigaction(SIGALRM, &alarm, nullptr);
            // savemask 1 makes the jump back also restore the signal mask held here.
            if (::sigsetjmp(gHookJump, 1) == 0)
            {
                // The fault signals are unblocked so that a fault in the hook re-enters OnFault,
                // which sees the same owner with gInHooks set and jumps back.
                sigset_t all;
                ::sigemptyset(&all);
                for (int signal : kSignals)
                    ::sigaddset(&all, signal);
                ::sigaddset(&all, SIGALRM);
                ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
                gInHooks = 1;
                ::alarm(kHookSeconds);
                CrashChannel channel(fds[1]);
                gHooks.mAfterStart(gRecord, channel);
            }
            // Reached after the hook returns normally as well as after a jump; the pending alarm
            // is cancelled either way.
            gInHooks = 0;
            ::alarm(0);
        }
        ::close(fds[1]);
        // Nothing of the program answers a polite request to quit any more: one quit signal
        // ends this process, and its window goes with it.
        struct sigaction plain{};
        plain.sa_handler = SIG_DFL;
        sigset_t quit;
        ::sigemptyset(&quit);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        {
            ::sigaction(signal, &plain, nullptr);
            ::sigaddset(&quit, signal);
        }
        ::sigprocmask(SIG_UNBLOCK, &quit, nullptr);
        int status = 0;
        // Waits until the maker exits, retrying only when interrupted.
        while (::waitpid(maker, &status, 0) < 0 && errno == EINTR)
        {
        }
        // The report was made and shown: it stands in for the system's own, so the process ends
        // with a failure code (the shell's number for the signal) and not by the signal, which a
        // desktop's crash reporter would report a second time.
        ::_exit(128 + endSignal);
    }
    // Reached when the pipe or the clone failed, so no maker exists.
    EndProcess(endSignal);
}

// The first thread to swap 0 for its own id owns the crash. A second fault on the owner jumps back
// out of a hook if one is running, and otherwise ends the process. Any other thread sleeps until
// the owner's exit ends it.
void OnFault(int signal, siginfo_t* info, void* context)
{
    const long self = CurrentThreadId();
    long owner = 0;
    if (!gCrashingThread.compare_exchange_strong(owner, self))
    {
        if (owner == self && gInHooks)
            ::siglongjmp(gHookJump, 1);
        if (owner == self)
            EndProcess(signal);  // the fault's own work failed
        for (;;)
            ::pause();  // another thread reports; its end ends this one too
    }
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    RecordContext(uc, &gRecord);
    gRecord.mSignal = signal;
    // RecordContext must run first, because the code check reads rsp from the record.
    gRecord.mCode = CodeOf(signal, info, gRecord.mRsp);
    gRecord.mThreadId = static_cast<uint64_t>(self);
    RecordFrames(&gRecord);
    HandleCrash(signal);
}

// Claims the crash the same way OnFault does, but with no hook jump: a terminate on the owning
// thread ends the process with SIGABRT. mSignal 0 marks a terminate, and the context is the
// handler's own, taken from getcontext.
void OnTerminate()
{
    const long self = CurrentThreadId();
    long owner = 0;
    if (!gCrashingThread.compare_exchange_strong(owner, self))
    {
        if (owner == self)
            EndProcess(SIGABRT);
        for (;;)
            ::pause();
    }
    ucontext_t context;
    ::getcontext(&context);
    RecordContext(&context, &gRecord);
    gRecord.mSignal = 0;
    gRecord.mCode = kCppException;
    gRecord.mThreadId = static_cast<uint64_t>(self);
    // What was thrown, when it can still be seen.
    std::string what;
    // No current exception when terminate was called directly; mWhat then holds an empty text.
    if (std::exception_ptr current = std::current_exception())
    {
        const std::type_info* type = abi::__cxa_current_exception_type();
        int status = 0;
        char* name = type != nullptr ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr;
        // The demangled type name, or the raw mangled name if demangling fails.
        what = name != nullptr ? name : (type != nullptr ? type->name() : "");
        std::free(name);
        try
        {
            // Rethrowing is the only way to reach what(); for exceptions not derived from
            // std::exception only the type name is kept.
            std::rethrow_exception(current);
        }
        catch (const std::exception& e)
        {
            what += std::string(": ") + e.what();
        }
        catch (...)
        {
        }
    }
    // Truncated to the size of mWhat.
    std::snprintf(gRecord.mWhat, sizeof gRecord.mWhat, "%s", what.c_str());
    gRecord.mFrameCount = ::backtrace(reinterpret_cast<void**>(gRecord.mFrames), CrashRecord::kMaxFrames);
    HandleCrash(SIGABRT);
}

// A per-thread owner: when the thread exits, the destructor turns the alternate stack off and
// unmaps it.
struct AltStack
{
    void* mMemory = nullptr;
    ~AltStack()
    {
        if (mMemory == nullptr)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(mMemory, kAltStackSize);
    }
};

// Runs in the child started by HandleCrash and always ends with _exit.
void RunReportMaker(const char* fdText)
{
    const int fd = std::atoi(fdText);
    ::unsetenv(kMakerVariable);
    // SDL would take SIGINT and SIGTERM for an event loop this process does not run.
    ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    CrashRecord record;
    if (!ReadAll(fd, &record, sizeof record, kRecordWaitMs))
        ::_exit(2);
    // The map, then the hooks' texts until the crashed process closes its end or its time is up.
    CrashChannel channel(fd);
    std::string memoryMap;
    CrashTexts texts;
    int tag = 0;
    std::string text;
    const int timeoutMs = (kHookSeconds + 3) * 1000;
    // Stops at end of file, at a piece that takes longer than timeoutMs, or at a negative length.
    while (channel.Receive(&tag, &text, timeoutMs))
    {
        if (tag == kMapsTag)
            memoryMap += text;
        else
            texts.emplace_back(tag, text);
    }
    ::close(fd);
    // The hook receives the hook texts in the order they arrived.
    if (gHooks.mMakeReport != nullptr)
        gHooks.mMakeReport(record, memoryMap, texts);
    ::_exit(0);
}
} // namespace

bool CrashChannel::Send(int tag, const std::string& text)
{
    return SendTagged(mFd, tag, text.data(), text.size());
}

// Fails on a timeout, end of file or negative length; a zero length gives an empty text. Example:
// header {3, 5} then five bytes gives tag 3 and a 5-character text.
bool CrashChannel::Receive(int* tag, std::string* text, int timeoutMs)
{
    int32_t head[2];
    if (!ReadAll(mFd, head, sizeof head, timeoutMs) || head[1] < 0)
        return false;
    text->assign(static_cast<size_t>(head[1]), '\0');
    if (!ReadAll(mFd, &(*text)[0], text->size(), timeoutMs))
        return false;
    *tag = head[0];
    return true;
}

// Each thread that may fault needs its own call, so SA_ONSTACK has a stack to use when its normal
// stack has run out. A second call on the same thread does nothing, and a failure leaves the
// thread without one.
void PrepareThreadForCrashes()
{
    thread_local AltStack stack;
    if (stack.mMemory != nullptr)
        return;
    void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t alt{};
    alt.ss_sp = memory;
    alt.ss_size = kAltStackSize;
    if (::sigaltstack(&alt, nullptr) != 0)
    {
        ::munmap(memory, kAltStackSize);
        return;
    }
    stack.mMemory = memory;
}

// The hooks are copied before the maker check so that RunReportMaker can see mMakeReport. The
// calling thread always gets an alternate stack, but the handlers and the report folder are set
// only once.
void InstallCrashHandlers(const CrashHooks& hooks)
{
    gHooks = hooks;
    if (const char* fd = std::getenv(kMakerVariable))
        RunReportMaker(fd);
    PrepareThreadForCrashes();
    if (gInstalled)
        return;
    // getcwd fails when the path does not fit in 4096 bytes; the empty folder then means no chdir.
    if (::getcwd(gReportFolder, sizeof gReportFolder) == nullptr)
        gReportFolder[0] = '\0';
    // The unwinder loads itself on first use; that must not happen inside a fault.
    void* warm[4];
    ::backtrace(warm, 4);
    struct sigaction action{};
    action.sa_sigaction = OnFault;
    // SA_NODEFER lets a fault inside the handler re-enter OnFault on the same thread; SA_ONSTACK
    // lets a stack overflow be handled at all.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    ::sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &action, &gPrevious[i]);
    gPreviousTerminate = std::set_terminate(OnTerminate);
    gInstalled = true;
}

// Only the signal dispositions and the terminate handler are restored; gHooks and the alternate
// stacks stay as they are.
void UninstallCrashHandlers()
{
    if (!gInstalled)
        return;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    std::set_terminate(gPreviousTerminate);
    gInstalled = false;
}

namespace
{
// A module file mapped for reading, kept for the report maker's life.
struct ElfImage
{
    const uint8_t* mBytes = nullptr;
    size_t mSize = 0;

    // Returns nullptr unless count objects of T fit from offset onward. The division avoids
    // overflow: with mSize 100, an 8-byte T, offset 90 and count 2, (100-90)/8 = 1 < 2, so the
    // result is null.
    template <typename T>
    const T* At(uint64_t offset, uint64_t count = 1) const
    {
        if (offset > mSize || count > (mSize - offset) / sizeof(T))
            return nullptr;
        return reinterpret_cast<const T*>(mBytes + offset);
    }
    // Accepts only 64-bit ELF; anything else, including an unmapped image, gives null.
    const Elf64_Ehdr* Header() const
    {
        const Elf64_Ehdr* h = At<Elf64_Ehdr>(0);
        if (h == nullptr || std::memcmp(h->e_ident, ELFMAG, SELFMAG) != 0 || h->e_ident[EI_CLASS] != ELFCLASS64)
            return nullptr;
        return h;
    }
    // Yields null and a count of 0 when the header is rejected or the section table runs past the
    // file.
    const Elf64_Shdr* Sections(unsigned* count) const
    {
        const Elf64_Ehdr* h = Header();
        const Elf64_Shdr* sections = h != nullptr ? At<Elf64_Shdr>(h->e_shoff, h->e_shnum) : nullptr;
        *count = sections != nullptr ? h->e_shnum : 0;
        return sections;
    }
};

// Each path is mapped at most once, and failures are cached too, as an image with no bytes.
// Mappings are never released, and references stay valid because std::map nodes do not move.
const ElfImage& MapModule(const std::string& path)
{
    static std::map<std::string, ElfImage> images;
    auto found = images.find(path);
    if (found != images.end())
        return found->second;
    ElfImage image;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // An empty file, or an lseek failure (-1), leaves the image empty.
        void* bytes = size > 0 ? ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        if (bytes != MAP_FAILED)
        {
            image.mBytes = static_cast<const uint8_t*>(bytes);
            image.mSize = static_cast<size_t>(size);
        }
        ::close(fd);
    }
    return images.emplace(path, image).first->second;
}

// The nearest function symbol at or below the address in its section, from the full symbol
// table, else the dynamic one.
bool FindSymbol(const ElfImage& image, unsigned section, uint64_t vaddr, std::string* name, uint64_t* displacement)
{
    unsigned count = 0;
    const Elf64_Shdr* sections = image.Sections(&count);
    for (const uint32_t kind : {static_cast<uint32_t>(SHT_SYMTAB), static_cast<uint32_t>(SHT_DYNSYM)})
    {
        const Elf64_Sym* best = nullptr;
        const char* names = nullptr;
        for (unsigned i = 0; i < count; ++i)
        {
            const Elf64_Shdr& table = sections[i];
            if (table.sh_type != kind || table.sh_link >= count || table.sh_entsize != sizeof(Elf64_Sym))
                continue;
            const Elf64_Sym* symbols = image.At<Elf64_Sym>(table.sh_offset, table.sh_size / sizeof(Elf64_Sym));
            const Elf64_Shdr& strings = sections[table.sh_link];
            if (symbols == nullptr || image.At<char>(strings.sh_offset, strings.sh_size) == nullptr)
                continue;
            for (uint64_t k = 0; k < table.sh_size / sizeof(Elf64_Sym); ++k)
            {
                const Elf64_Sym& symbol = symbols[k];
                if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx != section ||
                    symbol.st_value > vaddr || symbol.st_name >= strings.sh_size)
                    continue;
                if (best == nullptr || symbol.st_value > best->st_value)
                {
                    best = &symbol;
                    names = image.At<char>(strings.sh_offset, strings.sh_size);
                }
            }
        }
        if (best == nullptr)
            continue;
        *name = DemangleSymbol(names + best->st_name);
        *displacement = vaddr - best->st_value;
        return true;
    }
    return false;
}
} // namespace

// Returns false when no map line contains the address, or when the matching mapping has no
// absolute path. Returns true with only mModule set when the file is not 64-bit ELF or the address
// lies outside every loaded segment.
bool LocateCode(const std::string& memoryMap, uint64_t address, CodeLocation* location)
{
    *location = CodeLocation();
    size_t start = 0;
    while (start < memoryMap.size())
    {
        size_t end = memoryMap.find('\n', start);
        if (end == std::string::npos)
            end = memoryMap.size();
        const std::string line = memoryMap.substr(start, end - start);
        start = end + 1;
        unsigned long low = 0, high = 0, offset = 0;
        int pathAt = 0;
        // %n does not count towards sscanf's result, so pathAt stays 0 when no path position was
        // recorded.
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %lx %*s %*s %n", &low, &high, &offset, &pathAt) < 3 ||
            address < low || address >= high)
            continue;
        const std::string path = pathAt > 0 ? line.substr(static_cast<size_t>(pathAt)) : std::string();
        if (path.empty() || path[0] != '/')
            return false;
        location->mModule = path;
        const ElfImage& image = MapModule(path);
        const Elf64_Ehdr* header = image.Header();
        if (header == nullptr)
            return true;
        // File offset to the address the module was linked for, through its loaded segments.
        const uint64_t fileOffset = address - low + offset;
        const Elf64_Phdr* segments = image.At<Elf64_Phdr>(header->e_phoff, header->e_phnum);
        uint64_t vaddr = 0;
        bool placed = false;
        for (unsigned i = 0; segments != nullptr && i < header->e_phnum && !placed; ++i)
            if (segments[i].p_type == PT_LOAD && fileOffset >= segments[i].p_offset &&
                fileOffset < segments[i].p_offset + segments[i].p_filesz)
            {
                vaddr = segments[i].p_vaddr + (fileOffset - segments[i].p_offset);
                placed = true;
            }
        unsigned count = 0;
        const Elf64_Shdr* sections = image.Sections(&count);
        // Starts at 1 because section 0 is ELF's reserved null section.
        for (unsigned i = 1; placed && i < count; ++i)
            if ((sections[i].sh_flags & SHF_ALLOC) != 0 && vaddr >= sections[i].sh_addr &&
                vaddr < sections[i].sh_addr + sections[i].sh_size)
            {
                location->mSection = i;
                location->mOffset = vaddr - sections[i].sh_addr;
                FindSymbol(image, i, vaddr, &location->mSymbol, &location->mDisplacement);
                break;
            }
        return true;
    }
    return false;
}

// Reads only the full symbol table and lists defined function symbols, each as an offset into its
// own section. It returns false only when the file has no usable section table, so a stripped file
// gives true with an empty list.
bool ListModuleSymbols(const std::string& path, std::vector<ModuleSymbol>* symbols)
{
    symbols->clear();
    const ElfImage& image = MapModule(path);
    unsigned count = 0;
    const Elf64_Shdr* sections = image.Sections(&count);
    if (sections == nullptr)
        return false;
    for (unsigned i = 0; i < count; ++i)
    {
        const Elf64_Shdr& table = sections[i];
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= count || table.sh_entsize != sizeof(Elf64_Sym))
            continue;
        const Elf64_Sym* entries = image.At<Elf64_Sym>(table.sh_offset, table.sh_size / sizeof(Elf64_Sym));
        const Elf64_Shdr& strings = sections[table.sh_link];
        const char* names = image.At<char>(strings.sh_offset, strings.sh_size);
        if (entries == nullptr || names == nullptr)
            continue;
        for (uint64_t k = 0; k < table.sh_size / sizeof(Elf64_Sym); ++k)
        {
            const Elf64_Sym& symbol = entries[k];
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF ||
                symbol.st_shndx >= count || symbol.st_name >= strings.sh_size)
                continue;
            const Elf64_Shdr& section = sections[symbol.st_shndx];
            if (symbol.st_value < section.sh_addr)
                continue;
            ModuleSymbol entry;
            entry.mSection = symbol.st_shndx;
            entry.mOffset = symbol.st_value - section.sh_addr;
            // strnlen keeps a name from running past the end of its string table.
            entry.mName.assign(names + symbol.st_name, strnlen(names + symbol.st_name, strings.sh_size - symbol.st_name));
            symbols->push_back(entry);
        }
    }
    return true;
}

std::string SystemVersionText()
{
    utsname name{};
    if (::uname(&name) != 0)
        return "unknown";
    return std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
}

// A name that does not demangle comes back unchanged.
std::string DemangleSymbol(const std::string& name)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    const std::string result = plain != nullptr ? plain : name;
    std::free(plain);
    return result;
}

// A writer that was opened but never committed removes its temporary file and leaves the target
// untouched.
FaultFileWriter::~FaultFileWriter()
{
    if (mFd >= 0)
    {
        ::close(mFd);
        ::unlink(mTemp);
    }
}

// Opens path + ".tmp" fresh and truncated; for example, "crash.txt" is written as "crash.txt.tmp"
// until Commit.
bool FaultFileWriter::Open(const char* path)
{
    const size_t length = std::strlen(path);
    if (length == 0 || length + 1 > sizeof mPath)
        return false;
    std::memcpy(mPath, path, length + 1);
    std::memcpy(mTemp, path, length);
    std::memcpy(mTemp + length, ".tmp", 5);
    mFd = ::open(mTemp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return mFd >= 0;
}

bool FaultFileWriter::Flush()
{
    // mFailed stays set once a write fails, and the buffer is emptied whether or not it was
    // written.
    mFailed = mFailed || mFd < 0 || !WriteAll(mFd, mBuffer, mUsed);
    mUsed = 0;
    return !mFailed;
}

// Bytes are held in mBuffer and written only when it fills or on Flush; after a failed flush the
// rest of the bytes are dropped.
void FaultFileWriter::Write(const void* bytes, size_t count)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (count > 0)
    {
        if (mUsed == sizeof mBuffer && !Flush())
            return;
        const size_t take = count < sizeof mBuffer - mUsed ? count : sizeof mBuffer - mUsed;
        std::memcpy(mBuffer + mUsed, p, take);
        mUsed += take;
        p += take;
        count -= take;
    }
}

bool FaultFileWriter::Commit()
{
    if (mFd < 0)
        return false;
    const bool written = Flush();
    ::close(mFd);
    mFd = -1;
    // The rename replaces the target only if every flush succeeded; otherwise the temporary file
    // is removed. mFd is already -1, so the destructor does nothing more.
    if (written && ::rename(mTemp, mPath) == 0)
        return true;
    ::unlink(mTemp);
    return false;
}
} // namespace Platform
