// Joysticks: SDL's axes 0 to 5 are X, Y, Z, RX, RY, RZ and 6, 7 the two sliders; hats are the
// points of view; up to 32 buttons. Axis values pass through DirectInput's range, dead zone and
// saturation properties.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "compat/dinput/devices.h"

namespace dinput {
namespace {

// These limits match the arrays and axis fields of DIJOYSTATE: six axes plus two sliders, four
// points of view, 32 buttons. read_state depends on them to stay inside that record.
constexpr int kMaxAxes = 8;
constexpr int kMaxPovs = 4;
constexpr int kMaxButtons = 32;
// Dead zone and saturation are in ten-thousandths of the axis's travel from its centre.
constexpr DWORD kFullTravel = 10000;

// The instance GUIDs of this layer: a fixed pattern with SDL's instance id in Data4[0..3].
constexpr std::uint32_t kInstanceData1 = 0x6A6F7973;
constexpr std::uint16_t kInstanceData2 = 0x4B56;

// The defaults use the whole travel of the stick, with no dead zone and full deflection only at
// the very end. The two thresholds are set independently, so dead_zone may exceed saturation;
// scale copes with that order.
struct AxisSettings {
    LONG min = 0;
    LONG max = 65535;
    DWORD dead_zone = 0;
    DWORD saturation = kFullTravel;
};

// Spreads SDL's 16 bytes over the GUID's members in their stored order, 4 + 2 + 2 + 8. Identical
// models may share this value; the instance GUID is what tells two of them apart.
GUID product_guid(SDL_JoystickGUID sdl) {
    GUID guid{};
    std::memcpy(&guid.Data1, sdl.data, 4);
    std::memcpy(&guid.Data2, sdl.data + 4, 2);
    std::memcpy(&guid.Data3, sdl.data + 6, 2);
    std::memcpy(guid.Data4, sdl.data + 8, 8);
    return guid;
}

// The type sits in the low byte, the subtype in the next, and the HID flag above them: a gamepad
// gives 0x10404, any other stick 0x10204.
DWORD device_type(SDL_JoystickType type) {
    DWORD subtype = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? DIDEVTYPEJOYSTICK_GAMEPAD : DIDEVTYPEJOYSTICK_TRADITIONAL;
    return DIDEVTYPE_JOYSTICK | (subtype << 8) | DIDEVTYPE_HID;
}

// 260 must equal the size of the name fields in DIDEVICEINSTANCEA. Longer names are cut and still
// terminated.
void copy_name(char* out, const char* name) { std::snprintf(out, 260, "%s", name ? name : "Joystick"); }

// An SDL device index shifts when devices come and go, while the instance id stays with one
// connection. Indexes are therefore looked up when needed and not stored; -1 means the device is
// no longer listed.
int device_index_of(SDL_JoystickID id) {
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
}

// Directions are in hundredths of a degree, clockwise from up, so right-down is 135 degrees or
// 13500.
DWORD pov_of(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFF;  // centred
    }
}

// One opened joystick, whose handle it owns and closes on destruction. It reads SDL's current
// values and applies its own per-axis settings, so two objects for the same stick can scale it
// differently.
class Joystick final : public Device {
public:
    Joystick(SDL_Joystick* joystick, SDL_JoystickID id) : Device(DeviceKind::Joystick), joystick_(joystick), id_(id) {
        // SDL reports a negative count on error, which becomes 0 here; axes beyond the eighth are
        // ignored.
        axis_count_ = std::clamp(SDL_JoystickNumAxes(joystick), 0, kMaxAxes);
    }
    ~Joystick() override { SDL_JoystickClose(joystick_); }

    // The logical value of a raw SDL axis value under this axis's settings.
    static LONG scale(Sint16 raw, const AxisSettings& axis) {
        // The negative side of a Sint16 reaches one step further, so each side has its own divisor
        // and both ends land exactly on -1 and 1.
        double position = raw >= 0 ? raw / 32767.0 : raw / 32768.0;
        double travel = std::fabs(position) * kFullTravel;
        double t;
        // Below the dead zone the axis rests at its centre, beyond saturation it is at its end,
        // and between them it moves linearly. When saturation does not exceed the dead zone the
        // axis jumps straight from centre to end, which also keeps the division below from a zero
        // or wrapped unsigned difference.
        if (travel <= axis.dead_zone) t = 0;
        else if (travel >= axis.saturation || axis.saturation <= axis.dead_zone) t = 1;
        else t = (travel - axis.dead_zone) / (axis.saturation - axis.dead_zone);
        // Worked in double so that min + max cannot overflow a LONG. With range -1000 to 1000,
        // dead zone 1000 and saturation 9000, a raw -16384 is position -0.5 and travel 5000, so t
        // = 4000 / 8000 = 0.5 and the result is -500. At the default range the centre is 32767.5,
        // which rounds to 32768.
        double centre = (static_cast<double>(axis.min) + axis.max) / 2;
        double value = position >= 0 ? centre + t * (axis.max - centre) : centre - t * (centre - axis.min);
        return static_cast<LONG>(std::lround(value));
    }

protected:
    const DIDATAFORMAT* data_format() const override { return &c_dfDIJoystick; }
    bool attached() const override { return SDL_JoystickGetAttached(joystick_) == SDL_TRUE; }
    // Every object opened on the same stick returns the same key, and different sticks return
    // different ones.
    long long exclusive_key() const override { return id_; }

    void fill_caps(DIDEVCAPS* caps) const override {
        caps->dwFlags = DIDC_POLLEDDEVICE | DIDC_POLLEDDATAFORMAT;
        // The same rumble test decides which sticks EnumDevices lists as force-feedback devices,
        // so the two answers agree.
        if (SDL_JoystickHasRumble(joystick_)) caps->dwFlags |= DIDC_FORCEFEEDBACK;
        caps->dwDevType = device_type(SDL_JoystickGetType(joystick_));
        caps->dwAxes = axis_count_;
        caps->dwButtons = std::clamp(SDL_JoystickNumButtons(joystick_), 0, kMaxButtons);
        caps->dwPOVs = std::clamp(SDL_JoystickNumHats(joystick_), 0, kMaxPovs);
    }

    void fill_instance(DIDEVICEINSTANCEA* out) const override {
        int index = device_index_of(id_);
        // While the stick is listed, the record equals the one enumeration gives. After it is
        // unplugged the index is gone, and the details come from the open handle instead, with the
        // HID usage fields left at 0.
        if (index >= 0 && fill_joystick_instance(index, out)) return;
        DWORD size = out->dwSize;
        std::memset(out, 0, sizeof *out);
        out->dwSize = size;
        out->guidInstance = joystick_instance_guid(id_);
        out->guidProduct = product_guid(SDL_JoystickGetGUID(joystick_));
        out->dwDevType = device_type(SDL_JoystickGetType(joystick_));
        copy_name(out->tszInstanceName, SDL_JoystickName(joystick_));
        copy_name(out->tszProductName, SDL_JoystickName(joystick_));
    }

    // Builds the complete record before copying it, so out must have room for a whole DIJOYSTATE.
    // Axes and buttons the stick lacks stay 0. SDL is not asked to update here; the values are
    // those of its last update.
    void read_state(void* out) override {
        DIJOYSTATE state{};
        LONG* axes[kMaxAxes] = {&state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz,
                                &state.rglSlider[0], &state.rglSlider[1]};
        for (int i = 0; i < axis_count_; ++i) *axes[i] = scale(SDL_JoystickGetAxis(joystick_, i), axes_[i]);
        int povs = std::clamp(SDL_JoystickNumHats(joystick_), 0, kMaxPovs);
        // Missing hats have to be written as centred, because 0 would mean pressed up.
        for (int i = 0; i < kMaxPovs; ++i) state.rgdwPOV[i] = i < povs ? pov_of(SDL_JoystickGetHat(joystick_, i)) : 0xFFFFFFFF;
        int buttons = std::clamp(SDL_JoystickNumButtons(joystick_), 0, kMaxButtons);
        for (int i = 0; i < buttons; ++i) state.rgbButtons[i] = SDL_JoystickGetButton(joystick_, i) ? 0x80 : 0;
        std::memcpy(out, &state, sizeof state);
    }

    HRESULT set_axis_property(REFGUID property, LPCDIPROPHEADER header) override {
        if (property == DIPROP_AUTOCENTER) {
            if (!valid_property_header(header, sizeof(DIPROPDWORD)) || header->dwHow != DIPH_DEVICE)
                return DIERR_INVALIDPARAM;
            DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
            if (value != DIPROPAUTOCENTER_OFF && value != DIPROPAUTOCENTER_ON) return DIERR_INVALIDPARAM;
            // SDL has no centring spring to switch; a device without force feedback has none either.
            return SDL_JoystickHasRumble(joystick_) ? DI_OK : DI_PROPNOEFFECT;
        }
        bool range = property == DIPROP_RANGE;
        if (!range && property != DIPROP_DEADZONE && property != DIPROP_SATURATION) return DIERR_UNSUPPORTED;
        // The size is checked before the header is cast to the larger record that holds the value.
        if (!valid_property_header(header, range ? sizeof(DIPROPRANGE) : sizeof(DIPROPDWORD))) return DIERR_INVALIDPARAM;
        int first, last;
        if (HRESULT hr = axes_of(header, &first, &last); FAILED(hr)) return hr;
        if (range) {
            // The range is refused while the device is acquired; dead zone and saturation may
            // change at that time.
            if (acquired()) return DIERR_ACQUIRED;
            auto* record = reinterpret_cast<const DIPROPRANGE*>(header);
            // Checked before the loop, so a refused range leaves every axis as it was.
            if (record->lMin >= record->lMax) return DIERR_INVALIDPARAM;
            for (int i = first; i <= last; ++i) {
                axes_[i].min = record->lMin;
                axes_[i].max = record->lMax;
            }
            return DI_OK;
        }
        DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        // The value is unsigned, so a negative number from the caller arrives as a huge one and is
        // refused here too.
        if (value > kFullTravel) return DIERR_INVALIDPARAM;
        for (int i = first; i <= last; ++i) (property == DIPROP_DEADZONE ? axes_[i].dead_zone : axes_[i].saturation) = value;
        return DI_OK;
    }

    HRESULT get_axis_property(REFGUID property, LPDIPROPHEADER header) override {
        bool range = property == DIPROP_RANGE;
        if (!range && property != DIPROP_DEADZONE && property != DIPROP_SATURATION) return DIERR_UNSUPPORTED;
        if (!valid_property_header(header, range ? sizeof(DIPROPRANGE) : sizeof(DIPROPDWORD))) return DIERR_INVALIDPARAM;
        // Axes may hold different settings, so a single answer for the whole device is not
        // possible and the caller must name one axis.
        if (header->dwHow == DIPH_DEVICE) return DIERR_INVALIDPARAM;
        int first, last;
        if (HRESULT hr = axes_of(header, &first, &last); FAILED(hr)) return hr;
        const AxisSettings& axis = axes_[first];
        if (range) {
            auto* record = reinterpret_cast<DIPROPRANGE*>(header);
            record->lMin = axis.min;
            record->lMax = axis.max;
        } else {
            reinterpret_cast<DIPROPDWORD*>(header)->dwData =
                property == DIPROP_DEADZONE ? axis.dead_zone : axis.saturation;
        }
        return DI_OK;
    }

private:
    // The axes a property header names: all of them for DIPH_DEVICE, else one.
    HRESULT axes_of(LPCDIPROPHEADER header, int* first, int* last) const {
        if (header->dwHow == DIPH_DEVICE) {
            if (axis_count_ == 0) return DIERR_OBJECTNOTFOUND;
            *first = 0;
            *last = axis_count_ - 1;
            return DI_OK;
        }
        int axis = -1;
        if (header->dwHow == DIPH_BYOFFSET) {
            // An offset points at a LONG in DIJOYSTATE: 12 is lRx, so axis 3, and 28 the second
            // slider, axis 7. Offsets inside a field, such as 14, or from 32 on, where the points
            // of view begin, name no axis.
            if (header->dwObj % 4 == 0 && header->dwObj < kMaxAxes * 4) axis = static_cast<int>(header->dwObj / 4);
        } else if (DIDFT_GETTYPE(header->dwObj) & DIDFT_AXIS) {
            // Here dwObj is an object id: its type bits must include an axis, and its instance
            // number is the axis index.
            axis = DIDFT_GETINSTANCE(header->dwObj);
        }
        if (axis < 0 || axis >= axis_count_) return DIERR_OBJECTNOTFOUND;
        *first = *last = axis;
        return DI_OK;
    }

    SDL_Joystick* joystick_;
    SDL_JoystickID id_;
    int axis_count_ = 0;
    AxisSettings axes_[kMaxAxes];
};

}  // namespace

// The id is stored in the machine's own byte order, and joystick_id_of reads it back the same way.
// On a little-endian machine, id 3 makes Data4 start with 3, 0, 0, 0.
GUID joystick_instance_guid(SDL_JoystickID id) {
    GUID guid{kInstanceData1, kInstanceData2, 0, {}};
    std::memcpy(guid.Data4, &id, sizeof id);
    return guid;
}

// Checks every byte outside the id against the pattern and leaves *id untouched on a mismatch.
// True means only that the GUID has this form, not that such a joystick is connected.
bool joystick_id_of(REFGUID guid, SDL_JoystickID* id) {
    if (guid.Data1 != kInstanceData1 || guid.Data2 != kInstanceData2 || guid.Data3 != 0) return false;
    for (int i = 4; i < 8; ++i)
        if (guid.Data4[i] != 0) return false;
    std::memcpy(id, guid.Data4, sizeof *id);
    return true;
}

bool fill_joystick_instance(int device_index, DIDEVICEINSTANCEA* out) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    // Tested before anything is written, so a stale index leaves the caller's record unchanged.
    if (id < 0) return false;
    DWORD size = out->dwSize;
    std::memset(out, 0, sizeof *out);
    out->dwSize = size;
    out->guidInstance = joystick_instance_guid(id);
    out->guidProduct = product_guid(SDL_JoystickGetDeviceGUID(device_index));
    SDL_JoystickType type = SDL_JoystickGetDeviceType(device_index);
    out->dwDevType = device_type(type);
    copy_name(out->tszInstanceName, SDL_JoystickNameForIndex(device_index));
    copy_name(out->tszProductName, SDL_JoystickNameForIndex(device_index));
    out->wUsagePage = 0x01;  // HID generic desktop
    // In the HID generic desktop page, usage 0x05 is a game pad and 0x04 a joystick.
    out->wUsage = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? 0x05 : 0x04;
    return true;
}

// Returns null when the stick has gone or will not open. Otherwise the new Joystick takes over the
// handle and closes it in its destructor.
Device* create_joystick(SDL_JoystickID id) {
    int index = device_index_of(id);
    if (index < 0) return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    return joystick ? new Joystick(joystick, id) : nullptr;
}

}  // namespace dinput
