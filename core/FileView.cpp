#include "core/FileView.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <csetjmp>
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace kolbran {

FileView::FileView(QFile& file, int64_t offset, int64_t length) : file_(file)
{
    if (offset < 0 || length <= 0 || !file.isOpen())
        return;
    data_ = file.map(offset, length);
    length_ = length;
}

FileView::~FileView()
{
    if (data_)
        file_.unmap(data_);
}

void FileView::Populate(int64_t from, int64_t length) const
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_READ)
    if (!data_ || from < 0 || from >= length_)
        return;
    if (length < 0 || length > length_ - from)
        length = length_ - from;
    // The mapping starts on a page; the view may start inside it.
    const auto start = reinterpret_cast<uintptr_t>(data_ + from);
    const auto pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t page = start & ~(pageSize - 1);
    madvise(reinterpret_cast<void*>(page), size_t(start - page + uintptr_t(length)),
            MADV_POPULATE_READ);
#else
    (void)from;
    (void)length;
#endif
}

void FileView::Release(int64_t from, int64_t length) const
{
#if defined(Q_OS_LINUX)
    if (!data_ || from < 0 || length <= 0 || from >= length_)
        return;
    length = std::min(length, length_ - from);
    const auto pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(data_ + from);
    const uintptr_t first = (start + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (start + uintptr_t(length)) & ~(pageSize - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), size_t(end - first), MADV_DONTNEED);
#else
    (void)from;
    (void)length;
#endif
}

PageTableWorker::PageTableWorker() : thread_([this] { Run(); }) {}

PageTableWorker::~PageTableWorker()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        tasks_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

void PageTableWorker::Populate(const FileView& view, int64_t from, int64_t length)
{
    Add({&view, from, length, true});
}

void PageTableWorker::Release(const FileView& view, int64_t from, int64_t length)
{
    Add({&view, from, length, false});
}

void PageTableWorker::Add(const Task& task)
{
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(task);
    }
    wake_.notify_one();
}

void PageTableWorker::Wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return tasks_.empty() && !working_; });
}

void PageTableWorker::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
        if (stop_)
            return;
        const Task task = tasks_.front();
        tasks_.pop_front();
        working_ = true;
        lock.unlock();
        if (task.populate)
            task.view->Populate(task.from, task.length);
        else
            task.view->Release(task.from, task.length);
        lock.lock();
        working_ = false;
        if (tasks_.empty())
            done_.notify_all();
    }
}

bool FileView::IsLikelyResident() const
{
#if defined(Q_OS_LINUX)
    if (!data_)
        return false;
    // The first and the last page: a file read from disk has its pages arrive in order, a
    // read-ahead at a time, so the last is the one missing.
    const auto pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto resident = [&](uintptr_t address) {
        unsigned char state = 0;
        return mincore(reinterpret_cast<void*>(address & ~(pageSize - 1)), 1, &state) == 0 &&
               (state & 1) != 0;
    };
    const auto start = reinterpret_cast<uintptr_t>(data_);
    return resident(start) && resident(start + uintptr_t(length_) - 1);
#else
    return false;
#endif
}

#ifdef Q_OS_UNIX

namespace {

// The guarded range of the one read in progress. Only the user-interface thread scans
// views, one read at a time; the signal handler sees these through plain static storage.
sigjmp_buf gJump;
const uint8_t* volatile gLow = nullptr;
const uint8_t* volatile gHigh = nullptr;
struct sigaction gPrevious;

void OnBusError(int signal, siginfo_t* info, void* uc)
{
    const auto* address = static_cast<const uint8_t*>(info->si_addr);
    if (gLow && address >= gLow && address < gHigh)
        siglongjmp(gJump, 1);
    // Not a fault of the guarded read: the previous handling takes over when the faulting
    // instruction runs again; a handler of its own is called here directly.
    sigaction(SIGBUS, &gPrevious, nullptr);
    if ((gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_sigaction)
        gPrevious.sa_sigaction(signal, info, uc);
    else if (!(gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_handler != SIG_DFL &&
             gPrevious.sa_handler != SIG_IGN)
        gPrevious.sa_handler(signal);
}

}  // namespace

bool ReadViewGuarded(const uint8_t* low, int64_t length, void (*read)(void*), void* context)
{
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, &gPrevious) != 0) {
        // Without the guard a fault could not be caught: the caller reads the file instead.
        return false;
    }
    volatile bool finished = false;
    // The saved signal mask is restored by the jump, so SIGBUS is not left blocked.
    if (sigsetjmp(gJump, 1) == 0) {
        gLow = low;
        gHigh = low + length;
        read(context);
        finished = true;
    }
    gLow = nullptr;
    gHigh = nullptr;
    sigaction(SIGBUS, &gPrevious, nullptr);
    return finished;
}

#else

// Elsewhere a mapped file cannot be cut short while it is mapped.
bool ReadViewGuarded(const uint8_t*, int64_t, void (*read)(void*), void* context)
{
    read(context);
    return true;
}

#endif

}  // namespace kolbran
