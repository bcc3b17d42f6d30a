// app/StandardStreams.h - standard output for the front ends that write to it.
#pragma once

// The Windows program is a window program: started from a console without redirection, it has no
// standard output. Then this attaches it to the console of the process that started it (the shell),
// so --help, --version and --console print there; redirected streams are kept as they are. Elsewhere
// there is nothing to do.
void ConnectStandardStreams();
