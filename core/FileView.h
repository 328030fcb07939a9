#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class QFile;

namespace kolbran {

// A read-only view of part of a file through the system's memory mapping, for scans that
// would otherwise copy every byte of a large file. A view can fail (a file that cannot be
// mapped); callers then read the file instead.
class FileView {
public:
    // Maps the `length` bytes at the 0-based `offset` of the open `file`; the view is empty
    // when the range is empty or cannot be mapped.
    FileView(QFile& file, int64_t offset, int64_t length);
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    const uint8_t* Data() const { return data_; }
    int64_t Length() const { return data_ ? length_ : 0; }
    bool IsEmpty() const { return Length() == 0; }
    // Fills the view's page tables at once (where the system offers it) rather than a fault
    // at a time as the view is read: for views that are read whole from a cached file. (On
    // a file that is not in the cache it waits for the whole view before a byte is read.)
    // `from` and `length` limit it to part of the view (length −1: to its end).
    void Populate(int64_t from = 0, int64_t length = -1) const;
    // Drops the page tables of the whole pages inside [from, from + length) of the view, which
    // the caller has read and is done with: the file's pages stay in the system's cache (read
    // again, they come back), but no longer count in this program's memory while the rest of
    // a large view is read.
    void Release(int64_t from, int64_t length) const;
    // true when the view's first and last pages are in memory, which tells a file read
    // lately from one still on disk (false where the system cannot tell).
    bool IsLikelyResident() const;

private:
    QFile& file_;
    uint8_t* data_ = nullptr;
    int64_t length_ = 0;
};

// Fills and drops the page tables of views on a thread of its own, so that a scan of a
// large file spends its own time on the bytes rather than on the system's bookkeeping (on a
// file still on disk, the filling also reads ahead of the scan). Tasks run in the order
// given; a view with tasks pending must outlive them: Wait() before it goes (the destructor
// drops what has not started and waits for the task in progress).
class PageTableWorker {
public:
    PageTableWorker();
    ~PageTableWorker();
    PageTableWorker(const PageTableWorker&) = delete;
    PageTableWorker& operator=(const PageTableWorker&) = delete;

    // FileView::Populate and FileView::Release, later, on the worker's thread.
    void Populate(const FileView& view, int64_t from, int64_t length);
    void Release(const FileView& view, int64_t from, int64_t length);
    // Returns when every task given so far has run.
    void Wait();

private:
    struct Task {
        const FileView* view;
        int64_t from;
        int64_t length;
        bool populate;
    };
    void Add(const Task& task);
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Task> tasks_;
    bool working_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is set up
};

// Runs `read(context)`, which reads the bytes [low, low + length) of a view. Another program
// may cut the file short meanwhile; reading a mapped page past the new end then faults. The
// fault is caught: the call returns false and whatever `read` produced is not to be used.
// Returns true when `read` ran to its end. `read` must not allocate or own anything that
// needs cleaning up (on a fault it is left in the middle).
bool ReadViewGuarded(const uint8_t* low, int64_t length, void (*read)(void*), void* context);

}  // namespace kolbran
