// The files of host paths (FileSystem::ReadHostFile and the calls after it)
// on a POSIX host. Private to the platform layer.
#ifndef TAVLORIX_PLATFORM_HOST_PATH_FILES_H_
#define TAVLORIX_PLATFORM_HOST_PATH_FILES_H_

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace tavlorix {

std::string ReadWholeHostFile(const std::string& path);
std::unique_ptr<HostFile> MakeNewHostFile(const std::string& path);
bool HostEntryIsThere(const std::string& path);
WriteRefusal ProbeNewFileIn(const std::string& directory);

// The file beside path that holds a new file's bytes until its commit.
std::string NewFileTemporary(const std::string& path);

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_HOST_PATH_FILES_H_
