// The primary buffer and the 3D listener it carries.
#include <cmath>

#include "compat/dsound/internal.h"

namespace dsound {

namespace {

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The result's length is |a| |b| sin(angle), so it shrinks to zero as the two vectors become
// parallel, which SetOrientation tests for.
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

// Both interfaces belong to this one object and share its reference count. The listener is handed
// out only if the buffer carries DSBCAPS_CTRL3D. The result is nulled before the checks, so an
// unsupported interface leaves the caller a null pointer, not a stale one.
HRESULT PrimaryBuffer::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown_ || riid == IID_IDirectSoundBuffer) {
        *object = static_cast<IDirectSoundBuffer*>(this);
    } else if (riid == IID_IDirectSound3DListener && (flags & DSBCAPS_CTRL3D)) {
        *object = static_cast<IDirectSound3DListener*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG PrimaryBuffer::AddRef() { return ++refs; }

// The count is copied first because refs no longer exists after the delete. The object must
// therefore live on the heap.
ULONG PrimaryBuffer::Release() {
    ULONG left = --refs;
    if (left == 0) delete this;
    return left;
}

// The mixer's output has no cursor that the game could use.
HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
    if (play) *play = 0;
    if (write) *write = 0;
    return DS_OK;
}

// A null format is a size query: only the byte count is returned through written, which must then
// be present. Otherwise the caller's block must hold a whole WAVEFORMATEX, and nothing is copied
// into a smaller one.
HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
    if (!format) {
        if (!written) return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (size < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    *format = device->primary_format;
    if (written) *written = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT PrimaryBuffer::GetVolume(LPLONG volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    if (!(flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    *volume = device->master_volume;
    return DS_OK;
}

// The answer is constant, because Play and Stop change no state: the primary buffer counts as
// looping even after Stop.
HRESULT PrimaryBuffer::GetStatus(LPDWORD status) {
    if (!status) return DSERR_INVALIDPARAM;
    *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    return DS_OK;
}

// Writing the mix directly (DSSCL_WRITEPRIMARY) is not offered.
HRESULT PrimaryBuffer::Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) { return DSERR_PRIOLEVELNEEDED; }
HRESULT PrimaryBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) { return DSERR_INVALIDCALL; }
HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) { return DSERR_INVALIDCALL; }

// The parameter flags hides the member of the same name: here it holds the play flags, elsewhere
// the buffer's capabilities. Playing without looping is refused.
HRESULT PrimaryBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
    if (reserved != 0 || priority != 0 || !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    return DS_OK;
}

HRESULT PrimaryBuffer::Stop() { return DS_OK; }

// The format is kept for GetFormat; OpenAL mixes at the device's own rate and resamples every
// buffer to it, so the mix does not change.
HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format) {
    if (!format) return DSERR_INVALIDPARAM;
    if (device->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    if (!valid_pcm_format(*format)) return DSERR_BADFORMAT;
    device->primary_format = *format;
    // The byte rate is derived again instead of taken from the caller: 44100 samples of 4 bytes
    // give 176400. cbSize is cleared because only the fixed structure is stored, with no extra
    // bytes behind it.
    device->primary_format.nAvgBytesPerSec = format->nSamplesPerSec * format->nBlockAlign;
    device->primary_format.cbSize = 0;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetVolume(LONG volume) {
    if (!(flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    // The volume is held by the device, where GetVolume reads it back, and not in this object.
    device->set_master_volume(volume);
    return DS_OK;
}

// ---- listener ----------------------------------------------------------------

HRESULT PrimaryBuffer::change(const ListenerSettings& values, unsigned bits, DWORD apply) {
    if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
    // The setters fill one member of ListenerSettings and leave the others at their defaults, so
    // only members named in bits may be copied. Copying the whole structure would overwrite other
    // settings that are still waiting.
    if (apply == DS3D_DEFERRED) {
        ListenerSettings& p = device->listener_pending;
        if (bits & PENDING_POSITION) p.position = values.position;
        if (bits & PENDING_VELOCITY) p.velocity = values.velocity;
        if (bits & PENDING_ORIENTATION) p.front = values.front, p.top = values.top;
        if (bits & PENDING_DISTANCE_FACTOR) p.distance_factor = values.distance_factor;
        if (bits & PENDING_ROLLOFF) p.rolloff = values.rolloff;
        if (bits & PENDING_DOPPLER) p.doppler = values.doppler;
        // Bits add up over calls: a deferred position followed by a deferred velocity leaves both
        // waiting, while a second position replaces the first.
        device->listener_pending_bits |= bits;
    } else {
        // A later immediate setting overrides the same setting still waiting.
        device->listener_pending_bits &= ~bits;
        device->apply_listener(values, bits);
    }
    return DS_OK;
}

HRESULT PrimaryBuffer::SetDistanceFactor(D3DVALUE factor, DWORD apply) {
    // The finite test is needed because NaN and positive infinity are not below the minimum and
    // would pass the comparison alone.
    if (!std::isfinite(factor) || factor < DS3D_MINDISTANCEFACTOR) return DSERR_INVALIDPARAM;
    ListenerSettings s;
    s.distance_factor = factor;
    return change(s, PENDING_DISTANCE_FACTOR, apply);
}

HRESULT PrimaryBuffer::SetDopplerFactor(D3DVALUE factor, DWORD apply) {
    // The range is written as a negated "inside" test so that NaN, which fails both comparisons,
    // is refused too. SetRolloffFactor does the same.
    if (!(factor >= DS3D_MINDOPPLERFACTOR && factor <= DS3D_MAXDOPPLERFACTOR)) return DSERR_INVALIDPARAM;
    ListenerSettings s;
    s.doppler = factor;
    return change(s, PENDING_DOPPLER, apply);
}

HRESULT PrimaryBuffer::SetRolloffFactor(D3DVALUE factor, DWORD apply) {
    if (!(factor >= DS3D_MINROLLOFFFACTOR && factor <= DS3D_MAXROLLOFFFACTOR)) return DSERR_INVALIDPARAM;
    ListenerSettings s;
    s.rolloff = factor;
    return change(s, PENDING_ROLLOFF, apply);
}

HRESULT PrimaryBuffer::SetOrientation(D3DVALUE xf, D3DVALUE yf, D3DVALUE zf, D3DVALUE xt, D3DVALUE yt, D3DVALUE zt,
                                      DWORD apply) {
    ListenerSettings s;
    s.front = {xf, yf, zf};
    s.top = {xt, yt, zt};
    // OpenAL builds its axes from the two vectors: a zero or parallel pair has no orientation.
    if (!finite3(xf, yf, zf) || !finite3(xt, yt, zt)) return DSERR_INVALIDPARAM;
    float lf = length(s.front), lt = length(s.top);
    // Dividing out both lengths makes this a test of the sine of the angle, whatever the scale.
    // Front (0,0,1) with top (0,1,0) gives a cross length of 1 and passes; top (0,0,2) gives 0,
    // which is not above 0.000002, and is refused.
    if (lf == 0 || lt == 0 || length(cross(s.front, s.top)) <= 1e-6f * lf * lt) return DSERR_INVALIDPARAM;
    return change(s, PENDING_ORIENTATION, apply);
}

HRESULT PrimaryBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    if (!finite3(x, y, z)) return DSERR_INVALIDPARAM;
    ListenerSettings s;
    s.position = {x, y, z};
    return change(s, PENDING_POSITION, apply);
}

HRESULT PrimaryBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    if (!finite3(x, y, z)) return DSERR_INVALIDPARAM;
    ListenerSettings s;
    s.velocity = {x, y, z};
    return change(s, PENDING_VELOCITY, apply);
}

HRESULT PrimaryBuffer::CommitDeferredSettings() {
    device->commit_deferred();
    return DS_OK;
}

}  // namespace dsound
