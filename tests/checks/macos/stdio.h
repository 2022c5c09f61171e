#pragma once

// The system's stdio.h with the name swap that macOS declares in it, for the builds of
// tests/checks/macos only.
#include_next <stdio.h>

#define RENAME_SWAP 0x00000002

extern "C" int renamex_np (const char* from, const char* to, unsigned int flags);
