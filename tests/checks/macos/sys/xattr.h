#pragma once

// The extended-attribute calls as macOS declares them: a position into the value and
// options follow the Linux arguments. Found before the system's own header by the
// build of AtomicFileWriteOnMacOS.cpp only.
#include <cstdint>
#include <sys/types.h>

extern "C"
{
ssize_t listxattr (const char* path, char* nameBuffer, size_t size, int options);
ssize_t getxattr (const char* path, const char* name, void* value, size_t size, std::uint32_t position, int options);
int fsetxattr (int fd, const char* name, const void* value, size_t size, std::uint32_t position, int options);
}
