/*
 * Fills a FileAttributes from a single stat() call; the result is reset first, so a failed call
 * leaves the defaults rather than values from an earlier path.
 */
#include "platform/FileAttributes.h"

#include <sys/stat.h>

namespace vk05platform
{
bool getFileAttributes (const std::string& utf8Path, FileAttributes& result) noexcept
{
    result = {};

    if (utf8Path.empty())
        return false;

    struct stat info;

    if (::stat (utf8Path.c_str(), &info) != 0)
        return false;

    result.isDirectory = S_ISDIR (info.st_mode);
    result.isRegularFile = S_ISREG (info.st_mode);
    result.sizeInBytes = result.isRegularFile ? (int64_t) info.st_size : -1;
    return true;
}
} // namespace vk05platform
