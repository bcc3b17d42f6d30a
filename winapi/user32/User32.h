// winapi/user32/User32.h - the user32 services of our Win32 subset: non-visual windows and messages.
#pragma once

#include "winapi/base/WinTypes.h"
