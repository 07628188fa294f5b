#pragma once

#include <cstdint>
#include <string>

/** What the file checks need to know about a path before anything opens it. */
namespace vk05platform
{
struct FileAttributes
{
    bool isDirectory = false;
    bool isRegularFile = false; // false for directories, FIFOs, sockets and devices
    int64_t sizeInBytes = -1;   // regular files only; -1 otherwise
};

/** Reads the attributes of a path (UTF-8), following symbolic links. Returns
    false when the path does not exist or cannot be examined. Never opens it.
*/
bool getFileAttributes (const std::string& utf8Path, FileAttributes& result) noexcept;
} // namespace vk05platform
