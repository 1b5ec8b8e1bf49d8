// DirectInput 5 (interface version 0x0500) over SDL2: the system keyboard, the system mouse and
// attached joysticks. Names, parameter order and numeric values are the documented ones; only
// what the game uses is declared.
#pragma once

#include "compat/win32/win_types.h"

// Declares the DirectInput interface that the game compiles against: result codes, flags, plain
// records, property identifiers, abstract device interfaces and key codes. A program creates the
// main object, asks it for a device, sets data format and cooperative level, acquires the device,
// and then reads either its current state or its buffered events. The records and offsets form a
// binary contract: a format's data size, the state structures and the offset constants must agree
// with each other. Many records carry their own size, which the caller fills in and the device
// checks before touching the rest.
#define DIRECTINPUT_VERSION 0x0500

// ---- results --------------------------------------------------------------
#define DI_OK S_OK
// These four names share the value of S_FALSE, so the meaning depends on the method that returned
// it. SUCCEEDED is true for them; to notice a buffer overflow, compare with DI_OK.
#define DI_NOTATTACHED S_FALSE
#define DI_BUFFEROVERFLOW S_FALSE
#define DI_PROPNOEFFECT S_FALSE
#define DI_NOEFFECT S_FALSE
#define DI_POLLEDDEVICE static_cast<HRESULT>(0x00000002)
#define DI_DOWNLOADSKIPPED static_cast<HRESULT>(0x00000003)
#define DI_EFFECTRESTARTED static_cast<HRESULT>(0x00000004)
#define DI_TRUNCATED static_cast<HRESULT>(0x00000008)
// The two conditions combined: 0x8 | 0x4 = 0xC.
#define DI_TRUNCATEDANDRESTARTED static_cast<HRESULT>(0x0000000C)

// The set top bit makes the signed HRESULT negative, which is what FAILED tests. In the 0x8007
// group the low word is a Win32 error code.
#define DIERR_OLDDIRECTINPUTVERSION static_cast<HRESULT>(0x8007047Eu)
#define DIERR_BETADIRECTINPUTVERSION static_cast<HRESULT>(0x80070481u)
#define DIERR_BADDRIVERVER static_cast<HRESULT>(0x80070077u)
#define DIERR_DEVICENOTREG static_cast<HRESULT>(0x80040154u)
#define DIERR_NOTFOUND static_cast<HRESULT>(0x80070002u)
#define DIERR_OBJECTNOTFOUND static_cast<HRESULT>(0x80070002u)
// Aliases of the general COM codes, so they cannot be told apart from those.
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOINTERFACE E_NOINTERFACE
#define DIERR_GENERIC E_FAIL
#define DIERR_OUTOFMEMORY E_OUTOFMEMORY
#define DIERR_UNSUPPORTED E_NOTIMPL
#define DIERR_NOTINITIALIZED static_cast<HRESULT>(0x80070015u)
#define DIERR_ALREADYINITIALIZED static_cast<HRESULT>(0x800704DFu)
#define DIERR_NOAGGREGATION static_cast<HRESULT>(0x80040110u)
// Shares its value with DIERR_READONLY and DIERR_HANDLEEXISTS. Acquire returns it when the window
// is not in the foreground or another device object holds the hardware exclusively.
#define DIERR_OTHERAPPHASPRIO static_cast<HRESULT>(0x80070005u)
// The device was acquired and lost it, through a focus change or by being unplugged. A reader
// should call Acquire again; DIERR_NOTACQUIRED is the answer where no loss is pending.
#define DIERR_INPUTLOST static_cast<HRESULT>(0x8007001Eu)
// Returned for changes of data format, cooperative level or buffer size while the device is
// acquired; call Unacquire first.
#define DIERR_ACQUIRED static_cast<HRESULT>(0x800700AAu)
#define DIERR_NOTACQUIRED static_cast<HRESULT>(0x8007000Cu)
#define DIERR_READONLY static_cast<HRESULT>(0x80070005u)
#define DIERR_HANDLEEXISTS static_cast<HRESULT>(0x80070005u)
#define DIERR_PENDING static_cast<HRESULT>(0x8000000Au)
#define DIERR_INSUFFICIENTPRIVS static_cast<HRESULT>(0x80040200u)
#define DIERR_DEVICEFULL static_cast<HRESULT>(0x80040201u)
#define DIERR_MOREDATA static_cast<HRESULT>(0x80040202u)
#define DIERR_NOTDOWNLOADED static_cast<HRESULT>(0x80040203u)
#define DIERR_HASEFFECTS static_cast<HRESULT>(0x80040204u)
#define DIERR_NOTEXCLUSIVEACQUIRED static_cast<HRESULT>(0x80040205u)
#define DIERR_INCOMPLETEEFFECT static_cast<HRESULT>(0x80040206u)
// Returned by GetDeviceData until DIPROP_BUFFERSIZE has been set to something other than 0.
#define DIERR_NOTBUFFERED static_cast<HRESULT>(0x80040207u)
#define DIERR_EFFECTPLAYING static_cast<HRESULT>(0x80040208u)

// ---- cooperative levels, device types, enumeration ------------------------
#define DISCL_EXCLUSIVE 0x00000001
// A level joins one flag of this pair with one of the next: exclusive and foreground is 1 | 4 = 5,
// nonexclusive and background is 2 | 8 = 0xA.
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008

// A device type packs the main type into the low byte and the subtype into the next one: a
// traditional joystick is 4 | (2 << 8) = 0x0204. DIDEVTYPE_HID is a flag above both.
#define DIDEVTYPE_DEVICE 1
#define DIDEVTYPE_MOUSE 2
#define DIDEVTYPE_KEYBOARD 3
#define DIDEVTYPE_JOYSTICK 4
#define DIDEVTYPE_HID 0x00010000
#define DIDEVTYPEMOUSE_UNKNOWN 1
#define DIDEVTYPEMOUSE_TRADITIONAL 2
#define DIDEVTYPEKEYBOARD_PCENH 4
#define DIDEVTYPEJOYSTICK_UNKNOWN 1
#define DIDEVTYPEJOYSTICK_TRADITIONAL 2
#define DIDEVTYPEJOYSTICK_GAMEPAD 5
#define GET_DIDEVICE_TYPE(type) (static_cast<BYTE>(type))
// The cast to BYTE drops flags higher up: 0x00010204 >> 8 is 0x0102, which leaves 2.
#define GET_DIDEVICE_SUBTYPE(type) (static_cast<BYTE>((type) >> 8))

// Zero, so it cannot be tested with a bitwise and; it means that no filter flag is set.
#define DIEDFL_ALLDEVICES 0x00000000
#define DIEDFL_ATTACHEDONLY 0x00000001
#define DIEDFL_FORCEFEEDBACK 0x00000100

// Return values for the enumeration callback; zero ends the enumeration early.
#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

// Leaves the events, and the mark of an overflow, in place for the next read.
#define DIGDD_PEEK 0x00000001

// ---- capabilities ---------------------------------------------------------
#define DIDC_ATTACHED 0x00000001
#define DIDC_POLLEDDEVICE 0x00000002
#define DIDC_EMULATED 0x00000004
#define DIDC_POLLEDDATAFORMAT 0x00000008
#define DIDC_FORCEFEEDBACK 0x00000100
#define DIDC_FFATTACK 0x00000200
#define DIDC_FFFADE 0x00000400
#define DIDC_SATURATION 0x00000800
#define DIDC_POSNEGCOEFFICIENTS 0x00001000
#define DIDC_POSNEGSATURATION 0x00002000

// The caller sets dwSize before the call, to the full 44 bytes or to the 24 of the DirectInput 3
// record. The order of the fields matters because the short form is a plain prefix of the long
// one.
struct DIDEVCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    // First field outside the short record; callers with the 24-byte size do not receive it or
    // those after it.
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};
using LPDIDEVCAPS = DIDEVCAPS*;
// The DirectInput 3 size of the record: its first six fields.
#define DIDEVCAPS_DX3_SIZE (6 * sizeof(DWORD))

// dwSize must hold the exact size of this structure, or GetDeviceInfo refuses the call.
struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    // Fixed arrays, so a name with its terminating zero has to fit in 260 bytes.
    CHAR tszInstanceName[260];
    CHAR tszProductName[260];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
using LPDIDEVICEINSTANCEA = DIDEVICEINSTANCEA*;
using LPCDIDEVICEINSTANCEA = const DIDEVICEINSTANCEA*;
using DIDEVICEINSTANCE = DIDEVICEINSTANCEA;
using LPCDIDEVICEINSTANCE = LPCDIDEVICEINSTANCEA;
using LPDIENUMDEVICESCALLBACKA = BOOL (*)(LPCDIDEVICEINSTANCEA instance, LPVOID context);
using LPDIENUMDEVICESCALLBACK = LPDIENUMDEVICESCALLBACKA;

// ---- data formats ---------------------------------------------------------
#define DIDFT_ALL 0x00000000
#define DIDFT_RELAXIS 0x00000001
#define DIDFT_ABSAXIS 0x00000002
// Union of the relative and absolute bits, 1 | 2, so testing against it matches either kind of
// axis. DIDFT_BUTTON joins 4 | 8 in the same way.
#define DIDFT_AXIS 0x00000003
#define DIDFT_PSHBUTTON 0x00000004
#define DIDFT_TGLBUTTON 0x00000008
#define DIDFT_BUTTON 0x0000000C
#define DIDFT_POV 0x00000010
#define DIDFT_COLLECTION 0x00000040
#define DIDFT_NODATA 0x00000080
// An object identifier holds the type in bits 0 to 7, the instance number in bits 8 to 23, and
// flags above.
#define DIDFT_ANYINSTANCE 0x00FFFF00
#define DIDFT_INSTANCEMASK DIDFT_ANYINSTANCE
// Push button 5 is DIDFT_MAKEINSTANCE(5) | DIDFT_PSHBUTTON = 0x500 | 0x4 = 0x504.
#define DIDFT_MAKEINSTANCE(n) (static_cast<DWORD>(static_cast<WORD>(n)) << 8)
#define DIDFT_GETTYPE(n) (static_cast<BYTE>(n))
// The cast to WORD removes the flags: 0x80000504 >> 8 is 0x800005, which leaves 5.
#define DIDFT_GETINSTANCE(n) (static_cast<WORD>((n) >> 8))
#define DIDFT_FFACTUATOR 0x01000000
#define DIDFT_FFEFFECTTRIGGER 0x02000000
#define DIDFT_NOCOLLECTION 0x00FFFF00
#define DIDFT_OPTIONAL 0x80000000

#define DIDF_ABSAXIS 0x00000001
#define DIDF_RELAXIS 0x00000002

// Ties one axis, button or hat to a byte offset in the state record that GetDeviceState fills.
struct DIOBJECTDATAFORMAT {
    const GUID* pguid;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
};
using LPCDIOBJECTDATAFORMAT = const DIOBJECTDATAFORMAT*;

// Describes a whole state record; rgodf points to dwNumObjs entries that the structure refers to
// but does not own.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    // The size passed to GetDeviceState must equal this value exactly.
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const DIOBJECTDATAFORMAT* rgodf;
};
using LPCDIDATAFORMAT = const DIDATAFORMAT*;

// The predefined formats. This layer reads only these three; SetDataFormat refuses others.
extern const DIDATAFORMAT c_dfDIKeyboard;
// Declared as single shared objects because SetDataFormat recognises a format by its address.
extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIJoystick;

// Three 4-byte axes and four button bytes, 16 in all. The DIMOFS constants below repeat this
// layout and must change with it.
struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};
// Guards the width of LONG: with 8-byte axes the structure would grow to 32 bytes and the offsets
// would no longer fit.
static_assert(sizeof(DIMOUSESTATE) == 16);

#define DIMOFS_X 0
#define DIMOFS_Y 4
#define DIMOFS_Z 8
// Buttons follow the three axes, at 3 * 4 = 12, one byte for each.
#define DIMOFS_BUTTON0 12
#define DIMOFS_BUTTON1 13
#define DIMOFS_BUTTON2 14
#define DIMOFS_BUTTON3 15

// The parts add up to 24 bytes of axes, 8 of sliders, 16 of hats and 32 of buttons, which makes
// the 80 asserted below.
struct DIJOYSTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
};
using LPDIJOYSTATE = DIJOYSTATE*;
static_assert(sizeof(DIJOYSTATE) == 80);

#define DIJOFS_X 0
#define DIJOFS_Y 4
#define DIJOFS_Z 8
#define DIJOFS_RX 12
#define DIJOFS_RY 16
#define DIJOFS_RZ 20
// The index is not checked. Slider 1 is at 24 + 4 = 28, and the hats begin at 32.
#define DIJOFS_SLIDER(n) (24 + (n) * 4)
#define DIJOFS_POV(n) (32 + (n) * 4)
// Valid for 0 to 31: button 31 is at 79, the last byte of the record.
#define DIJOFS_BUTTON(n) (48 + (n))

// One buffered event (the DirectInput 5 record, without the later application data field).
struct DIDEVICEOBJECTDATA {
    // Identifies the control by its offset in the state record, such as DIMOFS_BUTTON0 for the
    // left mouse button.
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    // Orders events, also between devices. It is 32 bits wide and wraps, so compare two numbers by
    // their difference.
    DWORD dwSequence;
};
using LPDIDEVICEOBJECTDATA = DIDEVICEOBJECTDATA*;
// GetDeviceData insists on this record size, so an added field would break callers built with the
// old layout.
static_assert(sizeof(DIDEVICEOBJECTDATA) == 16);

// ---- properties -----------------------------------------------------------
#define DIPH_DEVICE 0
// Selects how dwObj is read: as an offset such as DIJOFS_Y for this one, as a type and instance
// identifier for DIPH_BYID. With DIPH_DEVICE it must be 0.
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2

// Has to be the first member of every property record, since records are passed by a pointer to
// their header and cast back by the receiver.
struct DIPROPHEADER {
    // Size of the whole record, 20 for DIPROPDWORD and 24 for DIPROPRANGE, while dwHeaderSize is
    // 16 in both cases.
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
using LPDIPROPHEADER = DIPROPHEADER*;
using LPCDIPROPHEADER = const DIPROPHEADER*;

struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};

struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};
// The smallest LONG, -2147483648. The literal is unsigned, hence the cast.
#define DIPROPRANGE_NOMIN static_cast<LONG>(0x80000000u)
#define DIPROPRANGE_NOMAX static_cast<LONG>(0x7FFFFFFF)

#define DIPROPAXISMODE_ABS 0
#define DIPROPAXISMODE_REL 1
#define DIPROPAUTOCENTER_OFF 0
#define DIPROPAUTOCENTER_ON 1

// DirectInput names its properties by the small integers 1..10 in the place of a GUID. Here
// they are GUID records whose first word is that number, so that they bind to REFGUID as
// references to real objects.
#define KORVAN_DIPROP(name, n) inline constexpr GUID name{n, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}
// The one property that Device handles itself; the rest go to set_axis_property and
// get_axis_property. Properties are compared by value.
KORVAN_DIPROP(DIPROP_BUFFERSIZE, 1);
KORVAN_DIPROP(DIPROP_AXISMODE, 2);
KORVAN_DIPROP(DIPROP_GRANULARITY, 3);
KORVAN_DIPROP(DIPROP_RANGE, 4);
KORVAN_DIPROP(DIPROP_DEADZONE, 5);
KORVAN_DIPROP(DIPROP_SATURATION, 6);
KORVAN_DIPROP(DIPROP_FFGAIN, 7);
KORVAN_DIPROP(DIPROP_FFLOAD, 8);
KORVAN_DIPROP(DIPROP_AUTOCENTER, 9);
KORVAN_DIPROP(DIPROP_CALIBRATIONMODE, 10);
#undef KORVAN_DIPROP

// ---- GUIDs ----------------------------------------------------------------
extern const GUID GUID_SysMouse;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_Joystick;
extern const GUID IID_IDirectInputA;
extern const GUID IID_IDirectInput2A;
extern const GUID IID_IDirectInputDeviceA;
extern const GUID IID_IDirectInputDevice2A;

// ---- interfaces -----------------------------------------------------------
struct IDirectInputDeviceA : IUnknown {
    virtual HRESULT GetCapabilities(LPDIDEVCAPS caps) = 0;
    virtual HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) = 0;
    virtual HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) = 0;
    // Requires an earlier SetDataFormat. On a device already acquired it returns DI_NOEFFECT,
    // which still counts as success.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Works only while the device is acquired; size must match the chosen data format.
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    // count: in, the room in data; out, the events taken (or waiting, with data null and DIGDD_PEEK).
    virtual HRESULT GetDeviceData(DWORD object_data_size, LPDIDEVICEOBJECTDATA data, LPDWORD count,
                                  DWORD flags) = 0;
    // Both this and SetCooperativeLevel are refused while the device is acquired, so they belong
    // before Acquire.
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    virtual HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) = 0;

protected:
    // Protected and not virtual: a device cannot be deleted through the interface and has to be
    // given up with Release.
    ~IDirectInputDeviceA() = default;
};

struct IDirectInputDevice2A : IDirectInputDeviceA {
    // Reads the device's current state so that GetDeviceState reports it.
    virtual HRESULT Poll() = 0;

protected:
    ~IDirectInputDevice2A() = default;
};

struct IDirectInputA : IUnknown {
    // The instance GUID is one of the system device constants or the guidInstance of an enumerated
    // device.
    virtual HRESULT CreateDevice(REFGUID instance, IDirectInputDeviceA** device, LPUNKNOWN outer) = 0;
    virtual HRESULT EnumDevices(DWORD device_type, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                                DWORD flags) = 0;
    // DI_OK when the device is attached, DI_NOTATTACHED when it is not.
    virtual HRESULT GetDeviceStatus(REFGUID instance) = 0;

protected:
    ~IDirectInputA() = default;
};

using LPDIRECTINPUTA = IDirectInputA*;
using LPDIRECTINPUTDEVICEA = IDirectInputDeviceA*;
using LPDIRECTINPUTDEVICE2A = IDirectInputDevice2A*;
using IDirectInput = IDirectInputA;
using IDirectInputDevice = IDirectInputDeviceA;
using IDirectInputDevice2 = IDirectInputDevice2A;
using LPDIRECTINPUT = LPDIRECTINPUTA;
using LPDIRECTINPUTDEVICE = LPDIRECTINPUTDEVICEA;
using LPDIRECTINPUTDEVICE2 = LPDIRECTINPUTDEVICE2A;
// The unsuffixed names stand for the ANSI interfaces, matching the type aliases above.
#define IID_IDirectInputDevice2 IID_IDirectInputDevice2A
#define IID_IDirectInputDevice IID_IDirectInputDeviceA

// Versions 0x0300 to 0x0500 are served; a later version asks for more than this layer has.
HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, LPDIRECTINPUTA* direct_input, LPUNKNOWN outer);
#define DirectInputCreate DirectInputCreateA

// ---- keyboard scan codes --------------------------------------------------
#define DIK_ESCAPE 0x01
// The codes follow key positions, so 0 comes after 9: digits 1 to 9 are the digit plus 1, and 0 is
// 0x0B. A code is also the key's index in the 256-byte keyboard state.
#define DIK_1 0x02
#define DIK_2 0x03
#define DIK_3 0x04
#define DIK_4 0x05
#define DIK_5 0x06
#define DIK_6 0x07
#define DIK_7 0x08
#define DIK_8 0x09
#define DIK_9 0x0A
#define DIK_0 0x0B
#define DIK_MINUS 0x0C
#define DIK_EQUALS 0x0D
#define DIK_BACK 0x0E
#define DIK_TAB 0x0F
// Letters run along the keyboard rows, Q to P from 0x10 to 0x19, so a code cannot be computed from
// a character.
#define DIK_Q 0x10
#define DIK_W 0x11
#define DIK_E 0x12
#define DIK_R 0x13
#define DIK_T 0x14
#define DIK_Y 0x15
#define DIK_U 0x16
#define DIK_I 0x17
#define DIK_O 0x18
#define DIK_P 0x19
#define DIK_LBRACKET 0x1A
#define DIK_RBRACKET 0x1B
#define DIK_RETURN 0x1C
#define DIK_LCONTROL 0x1D
#define DIK_A 0x1E
#define DIK_S 0x1F
#define DIK_D 0x20
#define DIK_F 0x21
#define DIK_G 0x22
#define DIK_H 0x23
#define DIK_J 0x24
#define DIK_K 0x25
#define DIK_L 0x26
#define DIK_SEMICOLON 0x27
#define DIK_APOSTROPHE 0x28
#define DIK_GRAVE 0x29
#define DIK_LSHIFT 0x2A
#define DIK_BACKSLASH 0x2B
#define DIK_Z 0x2C
#define DIK_X 0x2D
#define DIK_C 0x2E
#define DIK_V 0x2F
#define DIK_B 0x30
#define DIK_N 0x31
#define DIK_M 0x32
#define DIK_COMMA 0x33
#define DIK_PERIOD 0x34
#define DIK_SLASH 0x35
#define DIK_RSHIFT 0x36
#define DIK_MULTIPLY 0x37
#define DIK_LMENU 0x38
#define DIK_SPACE 0x39
#define DIK_CAPITAL 0x3A
// F1 to F10 are consecutive (F10 is 0x3B + 9 = 0x44), but F11 and F12 sit apart at 0x57 and 0x58.
// A loop over the function keys must allow for the gap.
#define DIK_F1 0x3B
#define DIK_F2 0x3C
#define DIK_F3 0x3D
#define DIK_F4 0x3E
#define DIK_F5 0x3F
#define DIK_F6 0x40
#define DIK_F7 0x41
#define DIK_F8 0x42
#define DIK_F9 0x43
#define DIK_F10 0x44
#define DIK_NUMLOCK 0x45
#define DIK_SCROLL 0x46
// The keypad is numbered by rows from the top, 7 8 9, then 4 5 6, then 1 2 3, with minus and plus
// in between.
#define DIK_NUMPAD7 0x47
#define DIK_NUMPAD8 0x48
#define DIK_NUMPAD9 0x49
#define DIK_SUBTRACT 0x4A
#define DIK_NUMPAD4 0x4B
#define DIK_NUMPAD5 0x4C
#define DIK_NUMPAD6 0x4D
#define DIK_ADD 0x4E
#define DIK_NUMPAD1 0x4F
#define DIK_NUMPAD2 0x50
#define DIK_NUMPAD3 0x51
#define DIK_NUMPAD0 0x52
#define DIK_DECIMAL 0x53
#define DIK_OEM_102 0x56
#define DIK_F11 0x57
#define DIK_F12 0x58
#define DIK_F13 0x64
#define DIK_F14 0x65
#define DIK_F15 0x66
#define DIK_KANA 0x70
#define DIK_ABNT_C1 0x73
#define DIK_CONVERT 0x79
#define DIK_NOCONVERT 0x7B
#define DIK_YEN 0x7D
#define DIK_ABNT_C2 0x7E
#define DIK_NUMPADEQUALS 0x8D
#define DIK_CIRCUMFLEX 0x90
// Same value as DIK_CIRCUMFLEX, so the two cannot both be cases of one switch.
#define DIK_PREVTRACK 0x90
#define DIK_AT 0x91
#define DIK_COLON 0x92
#define DIK_UNDERLINE 0x93
#define DIK_KANJI 0x94
#define DIK_STOP 0x95
#define DIK_AX 0x96
#define DIK_UNLABELED 0x97
#define DIK_NEXTTRACK 0x99
// Many codes from 0x80 up are the extended twin of a lower one with bit 7 set: keypad enter is
// 0x1C | 0x80 = 0x9C, right control is 0x1D | 0x80 = 0x9D. They need an unsigned byte when stored.
#define DIK_NUMPADENTER 0x9C
#define DIK_RCONTROL 0x9D
#define DIK_MUTE 0xA0
#define DIK_CALCULATOR 0xA1
#define DIK_PLAYPAUSE 0xA2
#define DIK_MEDIASTOP 0xA4
#define DIK_VOLUMEDOWN 0xAE
#define DIK_VOLUMEUP 0xB0
#define DIK_WEBHOME 0xB2
#define DIK_NUMPADCOMMA 0xB3
#define DIK_DIVIDE 0xB5
#define DIK_SYSRQ 0xB7
#define DIK_RMENU 0xB8
#define DIK_PAUSE 0xC5
// The separate navigation keys pair with the keypad in this way: home is keypad 7, 0x47 | 0x80 =
// 0xC7.
#define DIK_HOME 0xC7
#define DIK_UP 0xC8
#define DIK_PRIOR 0xC9
#define DIK_LEFT 0xCB
#define DIK_RIGHT 0xCD
#define DIK_END 0xCF
#define DIK_DOWN 0xD0
#define DIK_NEXT 0xD1
#define DIK_INSERT 0xD2
#define DIK_DELETE 0xD3
#define DIK_LWIN 0xDB
#define DIK_RWIN 0xDC
#define DIK_APPS 0xDD
#define DIK_POWER 0xDE
#define DIK_SLEEP 0xDF
#define DIK_WAKE 0xE3
#define DIK_WEBSEARCH 0xE5
#define DIK_WEBFAVORITES 0xE6
#define DIK_WEBREFRESH 0xE7
#define DIK_WEBSTOP 0xE8
#define DIK_WEBFORWARD 0xE9
#define DIK_WEBBACK 0xEA
#define DIK_MYCOMPUTER 0xEB
#define DIK_MAIL 0xEC
#define DIK_MEDIASELECT 0xED

// Second names for codes defined above; either spelling gives the same number.
#define DIK_BACKSPACE DIK_BACK
#define DIK_NUMPADSTAR DIK_MULTIPLY
#define DIK_LALT DIK_LMENU
#define DIK_CAPSLOCK DIK_CAPITAL
#define DIK_NUMPADMINUS DIK_SUBTRACT
#define DIK_NUMPADPLUS DIK_ADD
#define DIK_NUMPADPERIOD DIK_DECIMAL
#define DIK_NUMPADSLASH DIK_DIVIDE
#define DIK_RALT DIK_RMENU
#define DIK_UPARROW DIK_UP
#define DIK_PGUP DIK_PRIOR
#define DIK_LEFTARROW DIK_LEFT
#define DIK_RIGHTARROW DIK_RIGHT
#define DIK_DOWNARROW DIK_DOWN
#define DIK_PGDN DIK_NEXT
