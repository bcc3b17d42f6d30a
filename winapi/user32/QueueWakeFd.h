// winapi/user32/QueueWakeFd.h - lets another event loop dispatch the calling thread's message queue.
//
// Not part of Win32. On Linux the main thread runs the Qt event loop, not GetMessageW; it watches
// this descriptor (a QSocketNotifier) and, when it turns readable, runs PeekMessageW(PM_REMOVE) and
// DispatchMessageW until PeekMessageW returns FALSE.
#pragma once

namespace winapi {

// The wake descriptor of the calling thread's message queue, creating the queue if the thread has
// none; -1 if the queue cannot be created (the thread is ending). The descriptor is readable while
// the queue holds something to process: a posted message, a message sent by another thread, or a
// pending WM_QUIT. Reading it is not needed: the queue drains it itself when it runs empty. A loop
// that reads it anyway must then process the queue until PeekMessageW returns FALSE.
// It belongs to the queue and stays valid until the thread ends: do not close it.
int MessageQueueWakeFd();

}  // namespace winapi
