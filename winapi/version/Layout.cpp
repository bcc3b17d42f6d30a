// winapi/version/Layout.cpp - compile-time checks of the version records.
//
// VS_FIXEDFILEINFO is the value of a resource's root block, copied byte for byte from a module.
#include "winapi/version/Version.h"

static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
