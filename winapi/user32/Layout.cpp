// winapi/user32/Layout.cpp - compile-time checks of the user32 records.
//
// Callers pass these records to code that expects the system's layout; where pointers are 32 bits
// wide the sizes must be the documented ones.
#include "winapi/user32/User32.h"

static_assert(sizeof(void*) != 4 || sizeof(MSG) == 28);
static_assert(sizeof(void*) != 4 || sizeof(WNDCLASSW) == 40);
static_assert(sizeof(void*) != 4 || sizeof(WNDCLASSEXW) == 48);
static_assert(sizeof(void*) != 4 || sizeof(CREATESTRUCTW) == 48);
static_assert(sizeof(POINT) == 8);
