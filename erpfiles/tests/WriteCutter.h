#pragma once
// Stops this process at a chosen write, as a station that dies (power cut, killed task)
// would stop: the test binary that links WriteCutter.cpp puts its own `pwrite` and
// `rename` in front of the C library's, counts every write and every rename made
// through them (a file put in place by a rename is a step a station may die after,
// like a write) and ends the process with _exit right after the chosen one, before
// anything else reaches the files. Only for test programs made for it; unarmed it
// only counts.

namespace erptest {

// Ends the process (exit code 0) right after the n-th write (or rename) from now on;
// 0 disarms.
void dieAfterWrites(long n);
// Writes made through pwrite, and renames, since the process started.
long writesMade();

}  // namespace erptest
