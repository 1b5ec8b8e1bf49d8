// The DirectSound objects over OpenAL Soft. Shared by the layer's sources only.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <deque>
#include <memory>
#include <vector>

#include "compat/dsound/dsound.h"
#include "compat/dsound/dsound_testing.h"
#include "compat/win32/sdl_bridge.h"

namespace dsound {

class SoundBuffer;

// The device that DirectSoundCreate8 opens (the tests choose another).
extern dsound_testing::DeviceChoice device_choice;
extern unsigned loopback_rate;

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// Bits of the settings waiting for CommitDeferredSettings.
enum PendingBits : unsigned {
    PENDING_POSITION = 1u << 0,
    PENDING_VELOCITY = 1u << 1,
    PENDING_MIN_DISTANCE = 1u << 2,
    PENDING_MAX_DISTANCE = 1u << 3,
    PENDING_ORIENTATION = 1u << 4,
    PENDING_DISTANCE_FACTOR = 1u << 5,
    PENDING_ROLLOFF = 1u << 6,
    PENDING_DOPPLER = 1u << 7,
};

struct ListenerSettings {
    Vec3 position;
    Vec3 velocity;
    Vec3 front{0, 0, 1};
    Vec3 top{0, 1, 0};
    float distance_factor = DS3D_DEFAULTDISTANCEFACTOR;
    float rolloff = DS3D_DEFAULTROLLOFFFACTOR;
    float doppler = DS3D_DEFAULTDOPPLERFACTOR;
};

// One OpenAL device and context. The DirectSound object and every buffer made on it share it,
// so that OpenAL objects are always deleted while their context exists.
class Device {
public:
    static HRESULT open(std::shared_ptr<Device>* out);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Makes this device's context current; every entry point calls it before touching OpenAL.
    void bind();

    // Feeds every streamed buffer from its memory.
    void pump_streams();
    void commit_deferred();
    void apply_listener(const ListenerSettings& settings, unsigned bits);
    void set_master_volume(LONG volume);
    void set_focus(bool focus);

    ALCdevice* al_device = nullptr;
    ALCcontext* al_context = nullptr;
    bool loopback = false;
    bool direct_channels = false;
    LPALDEFERUPDATESSOFT defer_updates = nullptr;
    LPALPROCESSUPDATESSOFT process_updates = nullptr;

    HWND window = nullptr;
    DWORD level = 0;
    bool focused = true;
    LONG master_volume = 0;
    WAVEFORMATEX primary_format{};

    ListenerSettings listener;  // as applied
    ListenerSettings listener_pending;
    unsigned listener_pending_bits = 0;

    std::vector<SoundBuffer*> buffers;  // every live secondary buffer

private:
    Device() = default;
    static void on_event(const SDL_Event& event, void* context);
};

// Hundredths of a decibel to a linear gain; DSBVOLUME_MIN is silence.
float volume_to_gain(LONG volume);
bool valid_pcm_format(const WAVEFORMATEX& format);
bool finite3(float x, float y, float z);

// The samples behind one OpenAL buffer; sources that play them keep them alive.
struct AlBuffer {
    std::shared_ptr<Device> device;
    ALuint id = 0;
    ~AlBuffer();
};

// The memory of a buffer and its duplicates.
struct Samples {
    std::vector<BYTE> bytes;
    WAVEFORMATEX format{};
    ALenum al_format = 0;
    std::shared_ptr<AlBuffer> uploaded;  // the latest unlocked contents; null when empty
};

struct Params3D {
    Vec3 position;
    Vec3 velocity;
    float min_distance = DS3D_DEFAULTMINDISTANCE;
    float max_distance = DS3D_DEFAULTMAXDISTANCE;
};

// A secondary buffer. Buffers with DSBCAPS_GETCURRENTPOSITION2 and no 3D are streamed: their
// memory is cut into chunks that are queued on the source ahead of the play cursor and read from
// memory as late as possible, so that a ring the game refills behind the cursor plays as written.
// Every other buffer plays one OpenAL buffer made at Unlock.
class SoundBuffer final : public IDirectSoundBuffer, public IDirectSound3DBuffer {
public:
    static HRESULT create(const std::shared_ptr<Device>& device, const DSBUFFERDESC& desc, SoundBuffer** out);
    HRESULT duplicate(SoundBuffer** out);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override;
    HRESULT GetVolume(LPLONG volume) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2, LPDWORD bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) override;

    HRESULT GetMaxDistance(D3DVALUE* distance) override;
    HRESULT GetMinDistance(D3DVALUE* distance) override;
    HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;

    // Called by the device with its context current.
    void commit_deferred();
    void update_gain();
    void set_rolloff(float rolloff);
    void pump();

private:
    SoundBuffer(std::shared_ptr<Device> device, std::shared_ptr<Samples> samples, DWORD flags);
    ~SoundBuffer();
    bool init_source();
    void apply_3d(const Params3D& params, unsigned bits);
    // One 3D setting: held until the commit when deferred, applied now otherwise.
    template <typename T>
    HRESULT set_3d(T Params3D::*field, const T& value, unsigned bit, DWORD apply) {
        if (apply == DS3D_DEFERRED) {
            pending.*field = value;
            pending_bits |= bit;
            return DS_OK;
        }
        pending_bits &= ~bit;
        Params3D now;
        now.*field = value;
        apply_3d(now, bit);
        return DS_OK;
    }
    bool has_3d() const { return (flags & DSBCAPS_CTRL3D) != 0; }
    DWORD size() const { return static_cast<DWORD>(samples->bytes.size()); }
    DWORD block_align() const { return samples->format.nBlockAlign; }

    // Static playback.
    void bind_latest();
    // Streamed playback.
    DWORD chunk_count() const { return (size() + chunk_bytes - 1) / chunk_bytes; }
    DWORD chunk_length(DWORD chunk) const;
    void stream_start(DWORD position);
    void stream_stop();
    void stream_fill();
    DWORD stream_position();

    std::shared_ptr<Device> device;
    std::shared_ptr<Samples> samples;
    ULONG refs = 1;
    DWORD flags;
    ALuint source = 0;
    LONG volume = 0;
    bool looping = false;
    Params3D params;
    Params3D pending;
    unsigned pending_bits = 0;

    std::shared_ptr<AlBuffer> bound;  // the static buffer on the source
    DWORD start_position = 0;         // where a stopped static buffer starts

    bool streamed = false;
    DWORD chunk_bytes = 4096;
    std::vector<ALuint> chunk_buffers;
    std::deque<DWORD> queued;  // chunk indices on the source, oldest first
    DWORD next_chunk = 0;      // the next chunk to queue; chunk_count() once a one-shot pass is queued
    bool stream_playing = false;
    DWORD stream_stopped_at = 0;
};

// The primary buffer: the device's output format and, with DSBCAPS_CTRL3D, the listener.
class PrimaryBuffer final : public IDirectSoundBuffer, public IDirectSound3DListener {
public:
    PrimaryBuffer(std::shared_ptr<Device> device, DWORD flags) : device(std::move(device)), flags(flags) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override;
    HRESULT GetVolume(LPLONG volume) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2, LPDWORD bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) override;

    HRESULT SetDistanceFactor(D3DVALUE factor, DWORD apply) override;
    HRESULT SetDopplerFactor(D3DVALUE factor, DWORD apply) override;
    HRESULT SetOrientation(D3DVALUE xf, D3DVALUE yf, D3DVALUE zf, D3DVALUE xt, D3DVALUE yt, D3DVALUE zt,
                           DWORD apply) override;
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetRolloffFactor(D3DVALUE factor, DWORD apply) override;
    HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT CommitDeferredSettings() override;

private:
    ~PrimaryBuffer() = default;
    HRESULT change(const ListenerSettings& values, unsigned bits, DWORD apply);

    std::shared_ptr<Device> device;
    DWORD flags;
    ULONG refs = 1;
};

class DirectSound final : public IDirectSound8 {
public:
    explicit DirectSound(std::shared_ptr<Device> device) : device(std::move(device)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override;
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override;

    std::shared_ptr<Device> device;

private:
    ~DirectSound() = default;
    ULONG refs = 1;
};

inline constexpr GUID IID_IUnknown_ = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace dsound
