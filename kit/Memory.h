#pragma once
// Advice to the operating system about large buffers. Free functions; any thread may call them on
// memory it owns.

#include <cstddef>

namespace kit {

// Asks the system to back the whole huge pages inside [data, data + bytes) with huge pages when they
// are first touched. A buffer of tens of megabytes is otherwise faulted in one small page at a time,
// which on some machines (virtual ones above all) costs several times more than writing it. Call it
// before the buffer is written. Ranges smaller than a huge page, and systems without the advice, are
// left as they are; the buffer's contents and size never change.
void adviseHugePages(void* data, size_t bytes);

}  // namespace kit
