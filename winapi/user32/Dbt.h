// winapi/user32/Dbt.h - the wParam values of WM_DEVICECHANGE.
//
// The system broadcasts WM_DEVICECHANGE to every top-level window; its wParam says what changed.
// Our device providers only ever broadcast DBT_DEVNODES_CHANGED (a device node was added or
// removed); the other values are listed so that window procedures can name what they ignore.
#pragma once

#define DBT_DEVNODES_CHANGED 0x0007
#define DBT_QUERYCHANGECONFIG 0x0017
#define DBT_CONFIGCHANGED 0x0018
#define DBT_CONFIGCHANGECANCELED 0x0019
#define DBT_DEVICEARRIVAL 0x8000
#define DBT_DEVICEQUERYREMOVE 0x8001
#define DBT_DEVICEQUERYREMOVEFAILED 0x8002
#define DBT_DEVICEREMOVEPENDING 0x8003
#define DBT_DEVICEREMOVECOMPLETE 0x8004
#define DBT_DEVICETYPESPECIFIC 0x8005
#define DBT_CUSTOMEVENT 0x8006
#define DBT_USERDEFINED 0xFFFF
