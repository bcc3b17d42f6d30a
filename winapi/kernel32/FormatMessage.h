// winapi/kernel32/FormatMessage.h - message texts: FormatMessageW and the system message table.
//
// FORMAT_MESSAGE_FROM_SYSTEM finds the system's English text for an error code; every system text
// ends with CR LF, as the system's do ("The operation completed successfully.\r\n"). Module message
// tables do not exist here.
#pragma once

#include <cstdarg>

#include "winapi/base/WinTypes.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// Formats a message and returns its length in WCHARs without the terminating zero, or 0 with the last
// error set.
//
// The text comes from lpSource (FORMAT_MESSAGE_FROM_STRING) or from the system message table
// (FORMAT_MESSAGE_FROM_SYSTEM: ERROR_MR_MID_NOT_FOUND for a code without a text). dwLanguageId 0 picks
// the default language; English (LANG_ENGLISH with SUBLANG_NEUTRAL or SUBLANG_ENGLISH_US) and the user
// and system defaults are the languages present; any other gives ERROR_RESOURCE_LANG_NOT_FOUND.
//
// Escapes: %n a hard line break (CR LF), %r CR, %t tab, %0 ends the message without its final line
// break, %% %. %. %! and "% " stand for the character. Inserts %1 to %99, optionally with a format
// "!s!", "!d!", "!i!", "!u!", "!x!", "!X!", "!c!" (strings are LPCWSTR; 's' is the default), take
// their values from Arguments (a va_list*), or from an array of DWORD_PTR with
// FORMAT_MESSAGE_ARGUMENT_ARRAY. With FORMAT_MESSAGE_IGNORE_INSERTS they are copied unexpanded;
// without it and without arguments the call fails with ERROR_INVALID_PARAMETER.
//
// The low byte (FORMAT_MESSAGE_MAX_WIDTH_MASK) sets the line width: 0 keeps the text's own line breaks;
// FORMAT_MESSAGE_MAX_WIDTH_MASK turns them into spaces and adds none; any other value turns them into
// spaces and breaks lines at spaces so that none is longer than that width. Hard breaks (%n) stay.
//
// Output: lpBuffer receives the text and a zero; nSize is its size in WCHARs, and a text that does not
// fit with its zero fails with ERROR_INSUFFICIENT_BUFFER. With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer
// is really an LPWSTR* that receives a LocalAlloc block of at least nSize WCHARs; free it with
// LocalFree.
DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);
