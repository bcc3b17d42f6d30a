// winapi/loader/Loader.h - loading the built-in system modules and finding their exports.
#pragma once

#include "winapi/base/WinTypes.h"
