// DirectSoundCreate8, the DirectSound object and the OpenAL device behind it.
#include <cfloat>
#include <cmath>
#include <new>

#include "compat/dsound/internal.h"

namespace dsound {

// Opens an OpenAL device and context, wraps them in a shared Device, and offers that to callers
// through the COM-style DirectSound object. DirectSoundCreate8 opens the Device, and the buffers
// made from it receive the same shared pointer, so it closes only after the last holder lets go.
// Listener changes go through apply_listener, either directly or gathered by commit_deferred,
// which then lets each live buffer commit its own. Window focus events and the master volume meet
// in set_focus, which sets the listener gain. A cooperative level must be set before buffers can
// be created.
dsound_testing::DeviceChoice device_choice = dsound_testing::DeviceChoice::default_device;
// Both globals are read at each open, so a change affects later devices and leaves open ones
// alone.
unsigned loopback_rate = 44100;

// Hundredths of a decibel become an amplitude factor: -2000 is -20 dB, so 10^(-2000/2000) = 0.1.
// The lower limit returns exact zero, where the formula would still give 0.00001.
float volume_to_gain(LONG volume) {
    if (volume <= DSBVOLUME_MIN) return 0.0f;
    if (volume >= DSBVOLUME_MAX) return 1.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

// The block size must agree with the other fields: 2 channels of 16 bits need 2 * 16 / 8 = 4.
// nAvgBytesPerSec is not checked.
bool valid_pcm_format(const WAVEFORMATEX& format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (format.nChannels < 1 || format.nChannels > 2) return false;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
    if (format.nSamplesPerSec < DSBFREQUENCY_MIN || format.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
    return format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

bool finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// ---- Device ----------------------------------------------------------------

// Every buffer has a source, loaded sounds included, and OpenAL Soft allows 256 by default: a
// screen's sounds plus 64 voices and the music must fit. Only playing sources cost mixing time.
constexpr ALCint kMonoSources = 2048;
constexpr ALCint kStereoSources = 64;

HRESULT Device::open(std::shared_ptr<Device>* out) {
    using dsound_testing::DeviceChoice;
    if (device_choice == DeviceChoice::none) return DSERR_NODRIVER;
    // The constructor is private, so make_shared cannot reach it. From here on, an early return
    // destroys the Device and closes whatever was opened so far.
    std::shared_ptr<Device> device(new Device());
    if (device_choice == DeviceChoice::loopback) {
        auto open_loopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        // Loopback entry points are looked up on the null device, because no device exists yet to
        // ask.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || !open_loopback) return DSERR_NODRIVER;
        device->al_device = open_loopback(nullptr);
        if (!device->al_device) return DSERR_NODRIVER;
        device->loopback = true;
        // Plain stereo panning: the tests measure gains, which a head-related filter would colour.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, static_cast<ALCint>(loopback_rate), ALC_HRTF_SOFT, ALC_FALSE,
                                     ALC_MONO_SOURCES, kMonoSources, ALC_STEREO_SOURCES, kStereoSources, 0};
        device->al_context = alcCreateContext(device->al_device, attributes);
    } else {
        device->al_device = alcOpenDevice(nullptr);
        if (!device->al_device) return DSERR_NODRIVER;
        const ALCint attributes[] = {ALC_MONO_SOURCES, kMonoSources, ALC_STEREO_SOURCES, kStereoSources, 0};
        device->al_context = alcCreateContext(device->al_device, attributes);
    }
    if (!device->al_context) return DSERR_NODRIVER;
    // The al* calls below act on the current context, so it has to be bound first.
    device->bind();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Without the extension both pointers stay null, and commit_deferred applies its settings
    // without batching them.
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        device->defer_updates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        device->process_updates = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    }
    device->direct_channels = alIsExtensionPresent("AL_SOFT_direct_channels");
    // DirectSound's primary buffer starts at 22050 Hz, 8 bits, stereo.
    device->primary_format = {WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};
    // The observer holds a raw pointer, valid until the destructor removes it. Registration comes
    // last, after every step that can return an error.
    win32::add_event_observer(on_event, device.get());
    *out = std::move(device);
    return DS_OK;
}

Device::~Device() {
    // Events must stop before the context goes, since on_event would otherwise reach a dying
    // Device. The handles are checked because a failed open also ends here.
    win32::remove_event_observer(on_event, this);
    if (al_context) {
        // OpenAL requires a context to be released as current before it is destroyed, and
        // destroyed before its device is closed.
        if (alcGetCurrentContext() == al_context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(al_context);
    }
    if (al_device) alcCloseDevice(al_device);
}

void Device::bind() {
    if (alcGetCurrentContext() != al_context) alcMakeContextCurrent(al_context);
}

void Device::pump_streams() {
    bind();
    for (SoundBuffer* buffer : buffers) buffer->pump();
}

void Device::commit_deferred() {
    bind();
    // Everything that was deferred reaches the mixer in the same update.
    if (defer_updates) defer_updates();
    if (listener_pending_bits) {
        unsigned bits = listener_pending_bits;
        // The bits are taken and cleared first, so each deferred change is applied by one commit
        // only.
        listener_pending_bits = 0;
        apply_listener(listener_pending, bits);
    }
    for (SoundBuffer* buffer : buffers) buffer->commit_deferred();
    if (process_updates) process_updates();
}

// Only fields whose bit is set are read from the settings; the others keep their applied values.
// Each change is stored in listener as well as sent to OpenAL.
void Device::apply_listener(const ListenerSettings& s, unsigned bits) {
    bind();
    if (bits & PENDING_POSITION) {
        listener.position = s.position;
        // DirectSound's z points forward and OpenAL's points backward, so (1, 2, 3) is sent as (1,
        // 2, -3). Velocity and both orientation vectors are flipped the same way.
        alListener3f(AL_POSITION, s.position.x, s.position.y, -s.position.z);
    }
    if (bits & PENDING_VELOCITY) {
        listener.velocity = s.velocity;
        alListener3f(AL_VELOCITY, s.velocity.x, s.velocity.y, -s.velocity.z);
    }
    if (bits & PENDING_ORIENTATION) {
        listener.front = s.front;
        listener.top = s.top;
        const ALfloat orientation[6] = {s.front.x, s.front.y, -s.front.z, s.top.x, s.top.y, -s.top.z};
        alListenerfv(AL_ORIENTATION, orientation);
    }
    if (bits & PENDING_DISTANCE_FACTOR) {
        listener.distance_factor = s.distance_factor;
        // The factor is metres per unit; OpenAL wants the speed of sound in units per second.
        float speed = 343.3f / s.distance_factor;
        // With 0.01 metres per unit, sound travels 34330 units per second. A tiny factor overflows
        // the division to infinity, which is replaced by the largest float.
        alSpeedOfSound(std::isfinite(speed) ? speed : FLT_MAX);
    }
    if (bits & PENDING_DOPPLER) {
        listener.doppler = s.doppler;
        alDopplerFactor(s.doppler);
    }
    if (bits & PENDING_ROLLOFF) {
        listener.rolloff = s.rolloff;
        // OpenAL keeps the rolloff factor per source, not on the listener, so every live buffer
        // has to receive it.
        for (SoundBuffer* buffer : buffers) buffer->set_rolloff(s.rolloff);
    }
    if (bits & PENDING_POSITION)
        for (SoundBuffer* buffer : buffers) buffer->update_gain();
}

// Goes through set_focus so that a volume set while unfocused is remembered but stays unheard
// until focus returns.
void Device::set_master_volume(LONG volume) {
    master_volume = volume;
    set_focus(focused);
}

void Device::set_focus(bool focus) {
    focused = focus;
    bind();
    // Buffers without global focus keep playing, unheard, while another window has the focus.
    alListenerf(AL_GAIN, focused ? volume_to_gain(master_volume) : 0.0f);
}

void Device::on_event(const SDL_Event& event, void* context) {
    if (event.type != SDL_WINDOWEVENT) return;
    if (event.window.event != SDL_WINDOWEVENT_FOCUS_GAINED && event.window.event != SDL_WINDOWEVENT_FOCUS_LOST)
        return;
    auto* device = static_cast<Device*>(context);
    // Without a window of its own (a null cooperative window) every window's focus counts.
    if (SDL_Window* window = win32::sdl_window(device->window))
        if (SDL_GetWindowID(window) != event.window.windowID) return;
    device->set_focus(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
}

// ---- DirectSound -------------------------------------------------------------

HRESULT DirectSound::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown_ || riid == IID_IDirectSound8) {
        // The returned pointer carries its own reference, which the caller must release.
        AddRef();
        *object = static_cast<IDirectSound8*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DirectSound::AddRef() { return ++refs; }

// The count starts at 1 for the creator. Deleting this object drops only its share of the Device,
// so buffers that outlive it keep working.
ULONG DirectSound::Release() {
    ULONG left = --refs;
    if (left == 0) delete this;
    return left;
}

HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) {
    if (!buffer || !desc) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    // The level is 0 until SetCooperativeLevel succeeds.
    if (device->level == 0) return DSERR_PRIOLEVELNEEDED;
    try {
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            // The primary buffer stands for the device's output, so a description giving it a size
            // or format is refused.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
            *buffer = static_cast<IDirectSoundBuffer*>(new PrimaryBuffer(device, desc->dwFlags));
            return DS_OK;
        }
        SoundBuffer* made = nullptr;
        HRESULT hr = SoundBuffer::create(device, *desc, &made);
        if (SUCCEEDED(hr)) *buffer = static_cast<IDirectSoundBuffer*>(made);
        // The caller's pointer stays null on failure, whatever create left in the local one.
        return hr;
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
}

HRESULT DirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) {
    if (!original || !duplicate) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // The cast yields null for a primary buffer, which has no samples to share and is refused.
    auto* source = dynamic_cast<SoundBuffer*>(original);
    if (!source) return DSERR_INVALIDCALL;
    try {
        SoundBuffer* made = nullptr;
        HRESULT hr = source->duplicate(&made);
        if (SUCCEEDED(hr)) *duplicate = static_cast<IDirectSoundBuffer*>(made);
        return hr;
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
}

HRESULT DirectSound::SetCooperativeLevel(HWND hwnd, DWORD level) {
    // The four levels are the consecutive values 1 to 4, so a range test covers them.
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    device->window = hwnd;
    device->level = level;
    return DS_OK;
}

}  // namespace dsound

HRESULT WINAPI DirectSoundCreate8(LPCGUID device_guid, LPDIRECTSOUND8* out, LPUNKNOWN outer) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    // Only the default device, a null GUID, is supported.
    if (device_guid) return DSERR_NODRIVER;
    try {
        std::shared_ptr<dsound::Device> device;
        HRESULT hr = dsound::Device::open(&device);
        if (FAILED(hr)) return hr;
        *out = new dsound::DirectSound(std::move(device));
        return DS_OK;
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
}
