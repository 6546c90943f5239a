#pragma once
// Stops this process at a chosen write, as a station that dies (power cut, killed task)
// would stop: the test binary that links WriteCutter.cpp puts its own `pwrite` in
// front of the C library's, counts every write made through it and ends the process
// with _exit right after the chosen one, before anything else reaches the file.
// Only for test programs made for it; unarmed it only counts.

namespace erptest {

// Ends the process (exit code 0) right after the n-th write from now on; 0 disarms.
void dieAfterWrites(long n);
// Writes made through pwrite since the process started.
long writesMade();

}  // namespace erptest
