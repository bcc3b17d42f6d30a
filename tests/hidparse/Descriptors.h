// tests/hidparse/Descriptors.h - report descriptors of real device kinds, shared by the hidparse tests.
//
// Each is written item by item with its meaning beside it, so that the expected caps, data indices and
// report layouts in the tests can be worked out by hand from the items. The same descriptors seed the
// fuzz corpus (hidparse/fuzz/corpus).
#pragma once

#include <cstdint>
#include <vector>

namespace hidparse_test {

using Bytes = std::vector<uint8_t>;

// Boot keyboard (HID 1.11 appendix B.1): input = modifiers byte, reserved byte, six key slots (8 bytes);
// output = five LEDs and three bits of padding (1 byte).
inline const Bytes kBootKeyboard = {
    0x05, 0x01,  // Usage Page (Generic Desktop)
    0x09, 0x06,  // Usage (Keyboard)
    0xA1, 0x01,  // Collection (Application)
    0x05, 0x07,  //   Usage Page (Keyboard)
    0x19, 0xE0,  //   Usage Minimum (Left Control)
    0x29, 0xE7,  //   Usage Maximum (Right GUI)
    0x15, 0x00,  //   Logical Minimum (0)
    0x25, 0x01,  //   Logical Maximum (1)
    0x75, 0x01,  //   Report Size (1)
    0x95, 0x08,  //   Report Count (8)
    0x81, 0x02,  //   Input (Data, Variable, Absolute): modifiers
    0x95, 0x01,  //   Report Count (1)
    0x75, 0x08,  //   Report Size (8)
    0x81, 0x01,  //   Input (Constant): reserved byte
    0x95, 0x05,  //   Report Count (5)
    0x75, 0x01,  //   Report Size (1)
    0x05, 0x08,  //   Usage Page (LED)
    0x19, 0x01,  //   Usage Minimum (Num Lock)
    0x29, 0x05,  //   Usage Maximum (Kana)
    0x91, 0x02,  //   Output (Data, Variable, Absolute): LEDs
    0x95, 0x01,  //   Report Count (1)
    0x75, 0x03,  //   Report Size (3)
    0x91, 0x01,  //   Output (Constant): padding
    0x95, 0x06,  //   Report Count (6)
    0x75, 0x08,  //   Report Size (8)
    0x15, 0x00,  //   Logical Minimum (0)
    0x25, 0x65,  //   Logical Maximum (101)
    0x05, 0x07,  //   Usage Page (Keyboard)
    0x19, 0x00,  //   Usage Minimum (0)
    0x29, 0x65,  //   Usage Maximum (101)
    0x81, 0x00,  //   Input (Data, Array): key slots
    0xC0,        // End Collection
};

// Three-button mouse with wheel: input = buttons (3 bits + 5 padding), X, Y, wheel (4 bytes).
inline const Bytes kWheelMouse = {
    0x05, 0x01,  // Usage Page (Generic Desktop)
    0x09, 0x02,  // Usage (Mouse)
    0xA1, 0x01,  // Collection (Application)
    0x09, 0x01,  //   Usage (Pointer)
    0xA1, 0x00,  //   Collection (Physical)
    0x05, 0x09,  //     Usage Page (Button)
    0x19, 0x01,  //     Usage Minimum (1)
    0x29, 0x03,  //     Usage Maximum (3)
    0x15, 0x00,  //     Logical Minimum (0)
    0x25, 0x01,  //     Logical Maximum (1)
    0x95, 0x03,  //     Report Count (3)
    0x75, 0x01,  //     Report Size (1)
    0x81, 0x02,  //     Input (Data, Variable, Absolute)
    0x95, 0x01,  //     Report Count (1)
    0x75, 0x05,  //     Report Size (5)
    0x81, 0x03,  //     Input (Constant): padding
    0x05, 0x01,  //     Usage Page (Generic Desktop)
    0x09, 0x30,  //     Usage (X)
    0x09, 0x31,  //     Usage (Y)
    0x09, 0x38,  //     Usage (Wheel)
    0x15, 0x81,  //     Logical Minimum (-127)
    0x25, 0x7F,  //     Logical Maximum (127)
    0x75, 0x08,  //     Report Size (8)
    0x95, 0x03,  //     Report Count (3)
    0x81, 0x06,  //     Input (Data, Variable, Relative)
    0xC0,        //   End Collection
    0xC0,        // End Collection
};

// Gamepad: input = 12 buttons + 4 padding bits, hat switch (4 bits, null state) + 4 padding bits,
// X, Y, Z, Rz (7 bytes).
inline const Bytes kGamepad = {
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x05,        // Usage (Game Pad)
    0xA1, 0x01,        // Collection (Application)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x35, 0x00,        //   Physical Minimum (0)
    0x45, 0x01,        //   Physical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x0C,        //   Report Count (12)
    0x05, 0x09,        //   Usage Page (Button)
    0x19, 0x01,        //   Usage Minimum (1)
    0x29, 0x0C,        //   Usage Maximum (12)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x95, 0x04,        //   Report Count (4)
    0x81, 0x01,        //   Input (Constant): padding
    0x05, 0x01,        //   Usage Page (Generic Desktop)
    0x25, 0x07,        //   Logical Maximum (7)
    0x46, 0x3B, 0x01,  //   Physical Maximum (315)
    0x75, 0x04,        //   Report Size (4)
    0x95, 0x01,        //   Report Count (1)
    0x65, 0x14,        //   Unit (English Rotation: degrees)
    0x09, 0x39,        //   Usage (Hat switch)
    0x81, 0x42,        //   Input (Data, Variable, Absolute, Null State)
    0x65, 0x00,        //   Unit (None)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x01,        //   Input (Constant): padding
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x46, 0xFF, 0x00,  //   Physical Maximum (255)
    0x09, 0x30,        //   Usage (X)
    0x09, 0x31,        //   Usage (Y)
    0x09, 0x32,        //   Usage (Z)
    0x09, 0x35,        //   Usage (Rz)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x04,        //   Report Count (4)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// Vendor-defined device without report IDs: 64-byte input, output and feature reports.
inline const Bytes kVendor64 = {
    0x06, 0x00, 0xFF,  // Usage Page (Vendor 0xFF00)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x40,        //   Report Count (64)
    0x09, 0x03,        //   Usage (3)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x09, 0x04,        //   Usage (4)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0x09, 0x05,        //   Usage (5)
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// One collection with several report IDs: input 1 (a two-byte value array), input 2 (a signed 16-bit
// value with a physical range and a range of four 8-bit values), feature 3, output 4 (eight buttons).
inline const Bytes kReportIds = {
    0x06, 0x00, 0xFF,  // Usage Page (Vendor 0xFF00)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x02,        //   Report Count (2)
    0x09, 0x10,        //   Usage (0x10)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x85, 0x02,        //   Report ID (2)
    0x16, 0x00, 0x80,  //   Logical Minimum (-32768)
    0x26, 0xFF, 0x7F,  //   Logical Maximum (32767)
    0x36, 0x18, 0xFC,  //   Physical Minimum (-1000)
    0x46, 0xE8, 0x03,  //   Physical Maximum (1000)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0x09, 0x20,        //   Usage (0x20)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x35, 0x00,        //   Physical Minimum (0)
    0x45, 0x00,        //   Physical Maximum (0)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x04,        //   Report Count (4)
    0x19, 0x21,        //   Usage Minimum (0x21)
    0x29, 0x24,        //   Usage Maximum (0x24)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x85, 0x03,        //   Report ID (3)
    0x95, 0x01,        //   Report Count (1)
    0x09, 0x30,        //   Usage (0x30)
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0x85, 0x04,        //   Report ID (4)
    0x05, 0x09,        //   Usage Page (Button)
    0x19, 0x01,        //   Usage Minimum (1)
    0x29, 0x08,        //   Usage Maximum (8)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x08,        //   Report Count (8)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// Nested collections: a joystick with three child collections, the second holding a grandchild.
// Nodes: 0 Joystick, 1 Pointer (X, Y), 2 Counted Buffer, 3 Pointer (Z, child of 2), 4 Keypad (buttons).
inline const Bytes kNested = {
    0x05, 0x01,  // Usage Page (Generic Desktop)
    0x09, 0x04,  // Usage (Joystick)
    0xA1, 0x01,  // Collection (Application)
    0x15, 0x00,  //   Logical Minimum (0)
    0x25, 0x7F,  //   Logical Maximum (127)
    0x75, 0x08,  //   Report Size (8)
    0x09, 0x01,  //   Usage (Pointer)
    0xA1, 0x00,  //   Collection (Physical)
    0x09, 0x30,  //     Usage (X)
    0x09, 0x31,  //     Usage (Y)
    0x95, 0x02,  //     Report Count (2)
    0x81, 0x02,  //     Input (Data, Variable, Absolute)
    0xC0,        //   End Collection
    0x09, 0x3A,  //   Usage (Counted Buffer)
    0xA1, 0x02,  //   Collection (Logical)
    0x09, 0x01,  //     Usage (Pointer)
    0xA1, 0x00,  //     Collection (Physical)
    0x09, 0x32,  //       Usage (Z)
    0x95, 0x01,  //       Report Count (1)
    0x81, 0x02,  //       Input (Data, Variable, Absolute)
    0xC0,        //     End Collection
    0xC0,        //   End Collection
    0x09, 0x07,  //   Usage (Keypad)
    0xA1, 0x02,  //   Collection (Logical)
    0x05, 0x09,  //     Usage Page (Button)
    0x19, 0x01,  //     Usage Minimum (1)
    0x29, 0x04,  //     Usage Maximum (4)
    0x25, 0x01,  //     Logical Maximum (1)
    0x75, 0x01,  //     Report Size (1)
    0x95, 0x04,  //     Report Count (4)
    0x81, 0x02,  //     Input (Data, Variable, Absolute)
    0x81, 0x01,  //     Input (Constant): padding
    0xC0,        //   End Collection
    0xC0,        // End Collection
};

// Two top-level collections, as on a keyboard with media keys: keyboard modifiers under report ID 1,
// a consumer-control array (one 16-bit slot, usages 0-0x23C) under report ID 2.
inline const Bytes kKeyboardAndConsumer = {
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x06,        // Usage (Keyboard)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x05, 0x07,        //   Usage Page (Keyboard)
    0x19, 0xE0,        //   Usage Minimum (Left Control)
    0x29, 0xE7,        //   Usage Maximum (Right GUI)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x08,        //   Report Count (8)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0xC0,              // End Collection
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x02,        //   Report ID (2)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0x3C, 0x02,  //   Usage Maximum (AC Format, 0x23C)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0x3C, 0x02,  //   Logical Maximum (0x23C)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x00,        //   Input (Data, Array)
    0xC0,              // End Collection
};

// Items the other descriptors leave out: usages with their own page (4-byte items), string and
// designator indices, a delimiter set of alias usages, a global item of reserved tag and a long item.
// Input = buttons 1-3 (page from a 4-byte Usage Minimum) + 5 padding bits, two buttons (the first named
// by the alias set 9 (preferred) and 13, the second by 10) + 6 padding bits, then AC Pan (one byte).
inline const Bytes kSpecialItems = {
    0x05, 0x01,                    // Usage Page (Generic Desktop)
    0x09, 0x02,                    // Usage (Mouse)
    0xA1, 0x01,                    // Collection (Application)
    0x1B, 0x01, 0x00, 0x09, 0x00,  //   Usage Minimum (Button 1)
    0x2B, 0x03, 0x00, 0x09, 0x00,  //   Usage Maximum (Button 3)
    0x89, 0x01,                    //   String Minimum (1)
    0x99, 0x03,                    //   String Maximum (3)
    0x15, 0x00,                    //   Logical Minimum (0)
    0x25, 0x01,                    //   Logical Maximum (1)
    0x75, 0x01,                    //   Report Size (1)
    0x95, 0x03,                    //   Report Count (3)
    0x81, 0x02,                    //   Input (Data, Variable, Absolute)
    0x95, 0x05,                    //   Report Count (5)
    0x81, 0x01,                    //   Input (Constant): padding
    0xFE, 0x02, 0x10, 0xAA, 0xBB,  //   a long item, skipped
    0x05, 0x09,                    //   Usage Page (Button)
    0xA9, 0x01,                    //   Delimiter (open)
    0x09, 0x09,                    //     Usage (Button 9): preferred
    0x09, 0x0D,                    //     Usage (Button 13): alias
    0xA9, 0x00,                    //   Delimiter (close)
    0x09, 0x0A,                    //   Usage (Button 10)
    0x95, 0x02,                    //   Report Count (2)
    0x81, 0x02,                    //   Input (Data, Variable, Absolute)
    0x95, 0x06,                    //   Report Count (6)
    0x81, 0x01,                    //   Input (Constant): padding
    0xC5, 0x2A,                    //   a global item of reserved tag 0xC, data 0x2A
    0x0B, 0x38, 0x02, 0x0C, 0x00,  //   Usage (Consumer AC Pan)
    0x79, 0x04,                    //   String Index (4)
    0x39, 0x02,                    //   Designator Index (2)
    0x15, 0x81,                    //   Logical Minimum (-127)
    0x25, 0x7F,                    //   Logical Maximum (127)
    0x75, 0x08,                    //   Report Size (8)
    0x95, 0x01,                    //   Report Count (1)
    0x81, 0x06,                    //   Input (Data, Variable, Relative)
    0xC0,                          // End Collection
};

}  // namespace hidparse_test
