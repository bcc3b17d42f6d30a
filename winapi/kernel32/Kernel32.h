// winapi/kernel32/Kernel32.h - the kernel32 services of our Win32 subset.
#pragma once

#include "winapi/kernel32/CodePages.h"
#include "winapi/kernel32/FileApi.h"
#include "winapi/kernel32/FormatMessage.h"
#include "winapi/kernel32/HandleApi.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/LocalMemory.h"
#include "winapi/kernel32/Locale.h"
#include "winapi/kernel32/SystemInfo.h"
#include "winapi/kernel32/ThreadApi.h"
#include "winapi/kernel32/Timing.h"
