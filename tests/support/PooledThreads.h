#pragma once

// Qt's painting hands large fills to its global thread pool. When the application object goes,
// the pool joins its threads, but a joined thread is still running its thread-local clean-up
// for a moment after the join returns; a leak check at exit that runs in that moment finds the
// thread's data with nothing left pointing at it and fails a test program that leaked nothing.
// Called after the application object is destroyed, this waits (a few seconds at most) until
// no pool thread is left in the process.
void WaitForPooledThreadsToEnd();
