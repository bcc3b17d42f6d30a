// platform/LastErrorCauseWin32.cpp - Windows keeps no cause beside the last error.
#include "platform/LastErrorCause.h"

namespace platform {

std::string LastErrorCause() { return {}; }

}  // namespace platform
