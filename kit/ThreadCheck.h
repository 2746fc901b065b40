#pragma once
// Checks that code written for the main thread runs there. The main thread is the one that loaded the
// program: static initialisation runs on it before main(), in the program and in every test program.
//
// BW_ASSERT_MAIN_THREAD() stops a debug build (the test build among them) at the first call from any
// other thread; a release build compiles it to nothing. Any thread may call onMainThread(). Where a
// header says that its object, or one of its members, is for the main thread, every such member starts
// with the check, inline accessors, setters and forwarders as much as those defined out of line, so
// that a note that stops being true fails a test.
//
// BW_ON_MAIN_THREAD(expression) is the check for a member whose body is one expression, and keeps it
// on one line: it checks, then gives the expression itself, so a reference stays a reference to the
// same object. A release build compiles it to the parenthesised expression.
//     const std::string& getName() const { return BW_ON_MAIN_THREAD(name_); }
//     void setWidth(float width) { BW_ON_MAIN_THREAD(width_ = width); }
//
// Some objects are made on another thread and then handed to the main thread: a worker reads or
// computes them without touching anything the main thread uses, and the main thread takes them once
// the worker is done. Such an object holds a kit::HandOver member, which remembers the thread that
// made it until the main thread first uses it. That thread, and the main thread, are the object's
// owners:
// - BW_ASSERT_OWNER_THREAD(handOver) lets through the main thread and, until the main thread has
//   taken the object, the thread that made it;
// - BW_ASSERT_MAIN_THREAD_OF(handOver) lets through the main thread alone.
// Both mark the object as taken when the main thread passes, so that from then on the thread that
// made it is stopped too. A copy belongs to the thread that made the copy, not to its source's. In a
// release build a HandOver is empty (declare it [[no_unique_address]]) and both checks are nothing.

#include <cassert>

#ifndef NDEBUG
#include <atomic>
#endif

namespace kit {

bool onMainThread();

#ifdef NDEBUG
class HandOver {};
#else
class HandOver {
public:
    // Remembers the calling thread, unless it is the main thread.
    HandOver() noexcept;
    HandOver(const HandOver&) noexcept : HandOver() {}
    // An assigned object stays with the thread it belongs to.
    HandOver& operator=(const HandOver&) noexcept { return *this; }

    // The calling thread owns the object: the main thread, which takes the object over, or the thread
    // that made it while the main thread has not taken it yet.
    bool ownedHere() const noexcept;
    // The calling thread is the main thread, which takes the object over.
    bool takenByMain() const noexcept;

private:
    // The thread that made the object, as the address of a per-thread marker; null once the object
    // is the main thread's. Atomic, so that a wrong thread's check is a plain failure, not a race.
    mutable std::atomic<const void*> maker_;
};
#endif

}  // namespace kit

#ifdef NDEBUG
#define BW_ASSERT_MAIN_THREAD() ((void)0)
#define BW_ON_MAIN_THREAD(...) (__VA_ARGS__)
#define BW_ASSERT_OWNER_THREAD(handOver) ((void)0)
#define BW_ASSERT_MAIN_THREAD_OF(handOver) ((void)0)
#else
#define BW_ASSERT_MAIN_THREAD() assert(::kit::onMainThread() && "this object is for the main thread only")
// Variadic, so that an expression with a comma outside parentheses (a template argument list) passes.
#define BW_ON_MAIN_THREAD(...) (BW_ASSERT_MAIN_THREAD(), (__VA_ARGS__))
#define BW_ASSERT_OWNER_THREAD(handOver) \
    assert((handOver).ownedHere() &&     \
           "this object is the main thread's, or the thread's that made it until the main thread takes it")
#define BW_ASSERT_MAIN_THREAD_OF(handOver) \
    assert((handOver).takenByMain() && "this object is for the main thread only")
#endif
