#pragma once
// Watches the file system calls of the code under test while a FileWatch lives, for the
// harnesses whose inputs must never reach a file they were not given: a call that would
// create, write, rename, link, remove or change the modes, owner or times of a path
// outside the `writable` paths (files, or folders with what they hold), or that opens
// one of the `unreadable` paths in any way, aborts the fuzzer with the call and the
// path. A path is taken as the kernel resolves it at the call: from the working folder
// or the folder descriptor, through every link but the last one where the call does not
// follow it. The calls are the C library's, as the program and the libraries it loads
// make them (the program's own definitions come first); one FileWatch at a time.
// libFuzzer's own findings (crash-*, timeout-*, ... in the working folder) are let
// through.

#include <filesystem>
#include <vector>

namespace sa::fuzz {

class FileWatch {
public:
    explicit FileWatch(const std::vector<std::filesystem::path>& writable,
                       const std::vector<std::filesystem::path>& unreadable = {});
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
};

}  // namespace sa::fuzz
