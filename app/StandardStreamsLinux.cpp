// app/StandardStreamsLinux.cpp - a program here always has the streams it was started with.
#include "app/StandardStreams.h"

void ConnectStandardStreams() {}
