#pragma once
// Checks that code written for the main thread runs there. The main thread is the one that loaded the
// program: static initialisation runs on it before main(), in the program and in every test program.
//
// BW_ASSERT_MAIN_THREAD() stops a debug build (the test build among them) at the first call from any
// other thread; a release build compiles it to nothing. Any thread may call onMainThread().

#include <cassert>

namespace kit {

bool onMainThread();

}  // namespace kit

#ifdef NDEBUG
#define BW_ASSERT_MAIN_THREAD() ((void)0)
#else
#define BW_ASSERT_MAIN_THREAD() assert(::kit::onMainThread() && "this object is for the main thread only")
#endif
