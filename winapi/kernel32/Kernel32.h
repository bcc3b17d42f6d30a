// winapi/kernel32/Kernel32.h - the kernel32 services of our Win32 subset.
#pragma once

#include "winapi/kernel32/FileApi.h"
#include "winapi/kernel32/HandleApi.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/ThreadApi.h"
