// Secondary buffers and their 3D interface.
#include <algorithm>
#include <cmath>

#include "compat/dsound/internal.h"

namespace dsound {

namespace {

// Plays PCM memory that the game fills through Lock() and Unlock(), using one OpenAL source for
// each SoundBuffer. A plain buffer uploads its whole memory as one AlBuffer, which duplicates
// share through Samples, and a source takes a new upload only when it is not playing or paused. A
// streamed buffer instead copies its memory chunk by chunk into a queue ahead of the play cursor,
// and moves on only when stream_fill() runs, so position and status queries pump it first. 3D
// settings live in params and reach the source through apply_3d(), at once or from
// commit_deferred(). Helpers such as stream_fill(), bind_latest() and update_gain() do not bind
// the device, so their callers must.
ALenum al_format_of(const WAVEFORMATEX& format) {
    if (format.nChannels == 1) return format.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return format.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Whole frames of the buffer's memory as one OpenAL buffer; null when there is no whole frame.
std::shared_ptr<AlBuffer> upload(const std::shared_ptr<Device>& device, const Samples& samples) {
    DWORD bytes = static_cast<DWORD>(samples.bytes.size());
    // OpenAL takes whole frames only: 1003 bytes of 16-bit stereo, at 4 bytes a frame, upload as
    // 1000.
    bytes -= bytes % samples.format.nBlockAlign;
    if (bytes == 0) return nullptr;
    auto buffer = std::make_shared<AlBuffer>();
    buffer->device = device;
    device->bind();
    // Reading the error clears it, so that the check after alGenBuffers can't report a failure
    // left by an earlier call.
    alGetError();
    alGenBuffers(1, &buffer->id);
    if (alGetError() != AL_NO_ERROR) {
        buffer->id = 0;
        return nullptr;
    }
    alBufferData(buffer->id, samples.al_format, samples.bytes.data(), static_cast<ALsizei>(bytes),
                 static_cast<ALsizei>(samples.format.nSamplesPerSec));
    // Returning here drops the last reference to the AlBuffer, and its destructor deletes the
    // generated name.
    if (alGetError() != AL_NO_ERROR) return nullptr;
    return buffer;
}

// The ranges are half open, so ones that merely touch do not overlap: 0 to 100 and 100 to 200 give
// false. An empty range inside another still gives true, which is why Unlock() tests the byte
// counts first.
bool overlaps(DWORD a, DWORD a_length, DWORD b, DWORD b_length) { return a < b + b_length && b < a + a_length; }

}  // namespace

// An id of 0 means that nothing was generated. Otherwise the name belongs to this device's
// context, which must be bound before the delete.
AlBuffer::~AlBuffer() {
    if (!id) return;
    device->bind();
    alDeleteBuffers(1, &id);
}

// The device lists its buffers by raw pointer, and the destructor takes the entry out again, so
// the list never owns a buffer.
SoundBuffer::SoundBuffer(std::shared_ptr<Device> device_, std::shared_ptr<Samples> samples_, DWORD flags_)
    : device(std::move(device_)), samples(std::move(samples_)), flags(flags_) {
    device->buffers.push_back(this);
}

SoundBuffer::~SoundBuffer() {
    device->bind();
    if (source) {
        alSourceStop(source);
        // OpenAL refuses to delete a buffer that is still attached to a source. The source
        // therefore lets go first, and only then are the chunk buffers and the `bound` reference
        // given up.
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    if (!chunk_buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(chunk_buffers.size()), chunk_buffers.data());
    bound.reset();
    std::erase(device->buffers, this);
}

HRESULT SoundBuffer::create(const std::shared_ptr<Device>& device, const DSBUFFERDESC& desc, SoundBuffer** out) {
    if (!desc.lpwfxFormat) return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& format = *desc.lpwfxFormat;
    // The format is checked before its nBlockAlign is used as a divisor below.
    if (!valid_pcm_format(format)) return DSERR_BADFORMAT;
    // Whole frames only, as the mixer plays them.
    const DWORD bytes = desc.dwBufferBytes - desc.dwBufferBytes % format.nBlockAlign;
    if (bytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    // A 3D buffer is a point source: mono only.
    if ((desc.dwFlags & DSBCAPS_CTRL3D) && format.nChannels != 1) return DSERR_INVALIDPARAM;

    auto samples = std::make_shared<Samples>();
    samples->format = format;
    // Recomputed rather than taken from the caller, since GetCurrentPosition() derives its write
    // lead from it: 44100 Hz at 4 bytes a frame is 176400.
    samples->format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    samples->format.cbSize = 0;
    samples->al_format = al_format_of(format);
    // New memory is silent. 8-bit PCM is unsigned with its midpoint at 0x80, while 16-bit PCM is
    // signed and rests at 0.
    samples->bytes.assign(bytes, format.wBitsPerSample == 8 ? 0x80 : 0);

    SoundBuffer* buffer = new SoundBuffer(device, samples, desc.dwFlags);
    // Must be set before init_source(), which creates the chunk buffers for a streamed buffer. A
    // 3D buffer is never streamed, even when it asks for the accurate position.
    buffer->streamed = (desc.dwFlags & DSBCAPS_GETCURRENTPOSITION2) && !(desc.dwFlags & DSBCAPS_CTRL3D);
    if (!buffer->streamed) samples->uploaded = upload(device, *samples);
    if (!buffer->init_source() || (!buffer->streamed && !samples->uploaded)) {
        buffer->Release();
        return DSERR_GENERIC;
    }
    *out = buffer;
    return DS_OK;
}

HRESULT SoundBuffer::duplicate(SoundBuffer** out) {
    // A ring's chunks belong to its one source.
    if (streamed) return DSERR_INVALIDCALL;
    // The copy shares the sample memory, so bytes written through either one belong to both, but
    // it has its own source, volume, cursor and 3D settings.
    SoundBuffer* copy = new SoundBuffer(device, samples, flags);
    if (!copy->init_source()) {
        copy->Release();
        return DSERR_GENERIC;
    }
    // The volume goes first because apply_3d() ends in update_gain(), which sends it to the new
    // source.
    copy->volume = volume;
    copy->apply_3d(params, PENDING_POSITION | PENDING_VELOCITY | PENDING_MIN_DISTANCE | PENDING_MAX_DISTANCE);
    *out = copy;
    return DS_OK;
}

bool SoundBuffer::init_source() {
    device->bind();
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        source = 0;
        return false;
    }
    if (has_3d()) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_ROLLOFF_FACTOR, device->listener.rolloff);
        apply_3d(params, PENDING_POSITION | PENDING_VELOCITY | PENDING_MIN_DISTANCE | PENDING_MAX_DISTANCE);
    } else {
        // Heard as it is, wherever the listener is.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        // A relative source at the origin sits on the listener, and with no rolloff its level does
        // not change with distance.
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0);
        if (device->direct_channels && samples->format.nChannels == 2)
            alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    if (streamed) {
        // At least four chunks, so that half the ring can be queued ahead of the cursor.
        while (chunk_bytes > block_align() && size() / chunk_bytes < 4) chunk_bytes /= 2;
        // Halving can leave a partial frame, and a chunk must hold whole ones. As an example of
        // the halving, a 4096-byte chunk in a 10000-byte ring becomes 2048, since 10000 / 4096 is
        // 2 and 10000 / 2048 is 4.
        chunk_bytes -= chunk_bytes % block_align();
        if (chunk_bytes == 0) chunk_bytes = block_align();
        chunk_buffers.resize(chunk_count());
        alGenBuffers(static_cast<ALsizei>(chunk_buffers.size()), chunk_buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            // No names were generated, so the list is emptied to keep the destructor from deleting
            // them.
            chunk_buffers.clear();
            return false;
        }
    }
    update_gain();
    return alGetError() == AL_NO_ERROR;
}

HRESULT SoundBuffer::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The two interfaces are different base classes at different addresses, so each needs its own
    // cast. They share one reference count, and the 3D one is given out only by a buffer created
    // with 3D control.
    if (riid == IID_IUnknown_ || riid == IID_IDirectSoundBuffer) {
        *object = static_cast<IDirectSoundBuffer*>(this);
    } else if (riid == IID_IDirectSound3DBuffer && has_3d()) {
        *object = static_cast<IDirectSound3DBuffer*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG SoundBuffer::AddRef() { return ++refs; }

ULONG SoundBuffer::Release() {
    // The count is copied first because `refs` no longer exists after the delete.
    ULONG left = --refs;
    if (left == 0) delete this;
    return left;
}

// ---- cursor, status, volume ------------------------------------------------------

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
    device->bind();
    DWORD play_at = 0, write_at = 0;
    if (streamed) {
        // Brings the queue up to date first, so that a one-shot pass that has ended reports
        // position 0.
        pump();
        play_at = stream_position();
        // Everything up to the end of the queue is already with the mixer.
        write_at = stream_playing && !queued.empty() ? ((queued.back() + 1) % chunk_count()) * chunk_bytes : play_at;
    } else {
        ALint state = AL_INITIAL, offset = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // A paused source counts too: Stop() pauses a plain buffer, and its cursor must stay
        // readable.
        if (state == AL_PLAYING || state == AL_PAUSED) {
            alGetSourcei(source, AL_BYTE_OFFSET, &offset);
            play_at = static_cast<DWORD>(std::max(offset, 0)) % size();
        } else {
            play_at = start_position;
        }
        write_at = play_at;
        if (state == AL_PLAYING) {
            // The write cursor leads by 10 ms, rounded down to whole frames. At 44100 bytes a
            // second with 2-byte frames, 441 becomes 440; from play position 9800 in a 10000-byte
            // buffer it wraps to 240.
            DWORD lead = samples->format.nAvgBytesPerSec / 100;
            write_at = (play_at + lead - lead % block_align()) % size();
        }
    }
    if (play) *play = play_at;
    if (write) *write = write_at;
    return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size_allocated, LPDWORD written) {
    // A null format with `written` set is a query for the size needed.
    if (!format) {
        if (!written) return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (size_allocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    *format = samples->format;
    if (written) *written = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LPLONG out) {
    if (!out) return DSERR_INVALIDPARAM;
    if (!(flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    *out = volume;
    return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status) {
    if (!status) return DSERR_INVALIDPARAM;
    device->bind();
    bool playing;
    if (streamed) {
        // The end of a one-shot pass is noticed only in stream_fill(), so without this call the
        // status would go on saying "playing".
        pump();
        playing = stream_playing;
    } else {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        playing = state == AL_PLAYING;
    }
    *status = playing ? DSBSTATUS_PLAYING | (looping ? DSBSTATUS_LOOPING : 0) : 0;
    return DS_OK;
}

HRESULT SoundBuffer::SetVolume(LONG value) {
    if (!(flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (value < DSBVOLUME_MIN || value > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume = value;
    device->bind();
    update_gain();
    return DS_OK;
}

void SoundBuffer::update_gain() {
    float gain = volume_to_gain(volume);
    // The comparison is strict: a source 5 units away is still heard with a maximum of 5 and muted
    // with 4. The result depends on the listener too, so it has to be worked out again when either
    // one moves.
    if (has_3d() && (flags & DSBCAPS_MUTE3DATMAXDISTANCE)) {
        const Vec3& a = params.position;
        const Vec3& b = device->listener.position;
        float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > params.max_distance) gain = 0;
    }
    alSourcef(source, AL_GAIN, gain);
}

void SoundBuffer::set_rolloff(float rolloff) {
    // A buffer without 3D keeps the rolloff of 0 that init_source() gave it.
    if (has_3d()) alSourcef(source, AL_ROLLOFF_FACTOR, rolloff);
}

// ---- memory ----------------------------------------------------------------------

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2, LPDWORD bytes2,
                          DWORD lock_flags) {
    if (!ptr1 || !bytes1 || (ptr2 && !bytes2)) return DSERR_INVALIDPARAM;
    *ptr1 = nullptr;
    *bytes1 = 0;
    if (ptr2) *ptr2 = nullptr, *bytes2 = 0;
    DWORD n = size();
    // The caller's offset is replaced by the current write cursor, which also pumps a streamed
    // buffer.
    if (lock_flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    if (lock_flags & DSBLOCK_ENTIREBUFFER) bytes = n;
    if (offset >= n || bytes == 0 || bytes > n) return DSERR_INVALIDPARAM;
    // A region that runs past the end continues at the start. With 10000 bytes, a lock of 3000 at
    // 9000 gives 1000 there and 2000 at the beginning. The pointers lead straight into the shared
    // memory, with no copy in between.
    DWORD first = std::min(bytes, n - offset);
    *ptr1 = samples->bytes.data() + offset;
    *bytes1 = first;
    // Without a second pointer a region that wraps is cut at the end of the buffer.
    if (ptr2 && bytes > first) {
        *ptr2 = samples->bytes.data();
        *bytes2 = bytes - first;
    }
    return DS_OK;
}

HRESULT SoundBuffer::Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) {
    BYTE* data = samples->bytes.data();
    DWORD n = size();
    auto* p1 = static_cast<BYTE*>(ptr1);
    if (!p1 || p1 < data || p1 > data + n || bytes1 > static_cast<DWORD>(data + n - p1)) return DSERR_INVALIDPARAM;
    // Lock() only ever hands out the start of the memory as the second region, so any other
    // pointer is refused.
    if (ptr2 && (ptr2 != data || bytes2 > n)) return DSERR_INVALIDPARAM;
    if (!ptr2) bytes2 = 0;
    device->bind();
    if (streamed) {
        // A stopped stream has nothing queued, and stream_start() will read the memory afresh.
        if (!stream_playing) return DS_OK;
        // Chunks already queued hold what the memory had then: when the game rewrote one of
        // them, the queue is rebuilt from the play cursor so that the new bytes are heard.
        DWORD offset1 = static_cast<DWORD>(p1 - data);
        bool stale = false;
        for (DWORD k : queued) {
            DWORD start = k * chunk_bytes, length = chunk_length(k);
            if ((bytes1 && overlaps(offset1, bytes1, start, length)) || (bytes2 && overlaps(0, bytes2, start, length)))
                stale = true;
        }
        if (stale) {
            // The position has to be read before stream_stop(), which clears the queue it is
            // worked out from.
            DWORD position = stream_position();
            stream_stop();
            stream_start(position);
        }
        return DS_OK;
    }
    // A fresh AlBuffer is made each time because OpenAL won't refill one that is attached to a
    // source, and a duplicate may still be playing the old data. That source's `bound` keeps the
    // old one alive until it moves on.
    std::shared_ptr<AlBuffer> latest = upload(device, *samples);
    if (!latest) return DSERR_GENERIC;
    samples->uploaded = std::move(latest);
    // A source that is playing or paused keeps what it plays; the next start takes the new data.
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_INITIAL || state == AL_STOPPED) bind_latest();
    return DS_OK;
}

// The source must not be playing or paused here, as OpenAL rejects a change of buffer then. It
// switches first and the old reference is dropped after, so the old buffer is detached before it
// can be deleted.
void SoundBuffer::bind_latest() {
    if (bound == samples->uploaded) return;
    alSourcei(source, AL_BUFFER, samples->uploaded ? static_cast<ALint>(samples->uploaded->id) : 0);
    bound = samples->uploaded;
}

// ---- playing ---------------------------------------------------------------------

HRESULT SoundBuffer::Play(DWORD reserved, DWORD priority, DWORD play_flags) {
    if (reserved != 0) return DSERR_INVALIDPARAM;
    if (priority != 0 && !(flags & DSBCAPS_LOCDEFER)) return DSERR_INVALIDPARAM;
    // Set before any filling, because stream_fill() uses it to decide whether to wrap at the end
    // of the ring.
    looping = (play_flags & DSBPLAY_LOOPING) != 0;
    device->bind();
    if (streamed) {
        // Play() on a running stream does not restart it. It only tops up the queue under the new
        // looping setting.
        if (stream_playing) stream_fill();
        else stream_start(stream_stopped_at);
        return DS_OK;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    if (state == AL_PLAYING) return DS_OK;
    if (state != AL_PAUSED) {
        bind_latest();
        if (!bound) return DS_OK;
        // Applied by OpenAL as the source starts.
        if (start_position) alSourcei(source, AL_BYTE_OFFSET, static_cast<ALint>(start_position));
        // The start position is used once. After this pass ends, the next Play() begins at 0
        // unless SetCurrentPosition() is called again.
        start_position = 0;
    }
    alGetError();
    alSourcePlay(source);
    return alGetError() == AL_NO_ERROR ? DS_OK : DSERR_GENERIC;
}

HRESULT SoundBuffer::Stop() {
    device->bind();
    if (streamed) {
        if (stream_playing) {
            stream_stopped_at = stream_position();
            stream_stop();
        }
        return DS_OK;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // Pausing keeps the offset, so the next Play() resumes where the sound left off; alSourceStop
    // would lose it.
    if (state == AL_PLAYING) alSourcePause(source);
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
    if (position >= size()) return DSERR_INVALIDPARAM;
    // Rounded down to a frame start: 1003 becomes 1000 with 4-byte frames.
    position -= position % block_align();
    device->bind();
    if (streamed) {
        if (stream_playing) {
            stream_stop();
            stream_start(position);
        } else {
            stream_stopped_at = position;
        }
        return DS_OK;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // OpenAL holds the cursor of a playing or paused source. Otherwise the position waits in
    // start_position for the next Play().
    if (state == AL_PLAYING || state == AL_PAUSED) alSourcei(source, AL_BYTE_OFFSET, static_cast<ALint>(position));
    else start_position = position;
    return DS_OK;
}

// A secondary buffer's format is fixed at creation.
HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX) { return DSERR_INVALIDCALL; }

// ---- streaming -------------------------------------------------------------------

DWORD SoundBuffer::chunk_length(DWORD chunk) const { return std::min(chunk_bytes, size() - chunk * chunk_bytes); }

void SoundBuffer::stream_start(DWORD position) {
    // Queueing works in whole chunks, so it begins with the one that contains the position: with
    // 2048-byte chunks, 5000 falls in chunk 2.
    DWORD first = position / chunk_bytes;
    queued.clear();
    next_chunk = first;
    stream_playing = true;
    stream_fill();
    DWORD within = position - first * chunk_bytes;
    if (within) alSourcei(source, AL_BYTE_OFFSET, static_cast<ALint>(within));
    alSourcePlay(source);
}

void SoundBuffer::stream_stop() {
    // The source has to stop before its queue can be emptied. stream_stopped_at is left alone, so
    // a caller that wants to resume must save the position beforehand.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);  // empties the queue of a stopped source
    queued.clear();
    stream_playing = false;
}

void SoundBuffer::pump() {
    if (streamed && stream_playing) stream_fill();
}

void SoundBuffer::stream_fill() {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Played chunks leave the source and `queued` in step, oldest first. Their buffers must be off
    // the queue before they can be filled again below.
    for (; processed > 0 && !queued.empty(); --processed) {
        ALuint id = chunk_buffers[queued.front()];
        alSourceUnqueueBuffers(source, 1, &id);
        queued.pop_front();
    }
    // Half the ring ahead of the cursor: a chunk is read from memory half a ring before it is
    // heard, long after the game refilled it behind the cursor.
    DWORD n = chunk_count();
    // Five chunks give a depth of 2, and a single chunk still gives 1. The depth never exceeds the
    // chunk count, so the next chunk to fill is never one that is still queued.
    DWORD depth = std::max<DWORD>(1, n / 2);
    while (queued.size() < depth) {
        // With five chunks and 4 left on the queue, next_chunk is 5: a looping buffer goes on with
        // chunk 0, while a one-shot adds nothing more and lets the queue run out.
        if (next_chunk >= n) {
            if (!looping) break;
            next_chunk = 0;
        }
        DWORD k = next_chunk++;
        ALuint id = chunk_buffers[k];
        // OpenAL copies the bytes here, so a later write to this part of the memory is not heard
        // until the chunk is filled again.
        alBufferData(id, samples->al_format, samples->bytes.data() + k * chunk_bytes,
                     static_cast<ALsizei>(chunk_length(k)), static_cast<ALsizei>(samples->format.nSamplesPerSec));
        alSourceQueueBuffers(source, 1, &id);
        queued.push_back(k);
    }
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    if (!queued.empty()) {
        // Ran dry because nobody fed it in time: carry on from what is queued.
        alSourcePlay(source);
    } else {
        // A one-shot pass has ended; the cursor goes back to the start.
        stream_playing = false;
        stream_stopped_at = 0;
    }
}

DWORD SoundBuffer::stream_position() {
    if (!stream_playing) return stream_stopped_at;
    ALint offset = 0;
    alGetSourcei(source, AL_BYTE_OFFSET, &offset);
    // The offset counts from the oldest buffer on the queue, which `queued` mirrors.
    DWORD rest = static_cast<DWORD>(std::max(offset, 0));
    // Walks the queue to find the chunk that holds the offset. With 2048-byte chunks and 3 and 4
    // queued, offset 2100 passes chunk 3 and lands 52 bytes into chunk 4, at 8244.
    for (DWORD k : queued) {
        DWORD length = chunk_length(k);
        if (rest < length) return k * chunk_bytes + rest;
        rest -= length;
    }
    // The offset lies beyond everything queued, so the cursor is where the next chunk begins. The
    // modulo turns a next_chunk at the end of the ring into 0.
    return (next_chunk % chunk_count()) * chunk_bytes;
}

// ---- 3D --------------------------------------------------------------------------

void SoundBuffer::apply_3d(const Params3D& v, unsigned bits) {
    device->bind();
    if (bits & PENDING_POSITION) {
        params.position = v.position;
        // DirectSound's z axis points away from the viewer and OpenAL's points towards it, so z
        // changes sign on the way out: (1, 2, 3) is sent as (1, 2, -3). params keeps the caller's
        // own values for the getters.
        alSource3f(source, AL_POSITION, v.position.x, v.position.y, -v.position.z);
    }
    if (bits & PENDING_VELOCITY) {
        params.velocity = v.velocity;
        alSource3f(source, AL_VELOCITY, v.velocity.x, v.velocity.y, -v.velocity.z);
    }
    if (bits & PENDING_MIN_DISTANCE) {
        params.min_distance = v.min_distance;
        alSourcef(source, AL_REFERENCE_DISTANCE, v.min_distance);
    }
    if (bits & PENDING_MAX_DISTANCE) {
        params.max_distance = v.max_distance;
        alSourcef(source, AL_MAX_DISTANCE, v.max_distance);
    }
    // The mute beyond the maximum distance depends on the position and that distance, so the gain
    // is worked out again after any change.
    update_gain();
}

void SoundBuffer::commit_deferred() {
    if (!pending_bits) return;
    // Only the fields marked in the bits are applied, so values in `pending` that were not set
    // since the last commit can't overwrite current ones.
    unsigned bits = pending_bits;
    pending_bits = 0;
    apply_3d(pending, bits);
}

namespace {

HRESULT check_apply(DWORD apply) {
    return apply == DS3D_IMMEDIATE || apply == DS3D_DEFERRED ? DS_OK : DSERR_INVALIDPARAM;
}

}  // namespace

HRESULT SoundBuffer::GetMaxDistance(D3DVALUE* distance) {
    if (!distance) return DSERR_INVALIDPARAM;
    *distance = params.max_distance;
    return DS_OK;
}

HRESULT SoundBuffer::GetMinDistance(D3DVALUE* distance) {
    if (!distance) return DSERR_INVALIDPARAM;
    *distance = params.min_distance;
    return DS_OK;
}

HRESULT SoundBuffer::SetMaxDistance(D3DVALUE distance, DWORD apply) {
    // The finite test comes on top of the sign test because a NaN compares false with everything
    // and would pass `distance <= 0`.
    if (!std::isfinite(distance) || distance <= 0 || FAILED(check_apply(apply))) return DSERR_INVALIDPARAM;
    return set_3d(&Params3D::max_distance, distance, PENDING_MAX_DISTANCE, apply);
}

HRESULT SoundBuffer::SetMinDistance(D3DVALUE distance, DWORD apply) {
    if (!std::isfinite(distance) || distance <= 0 || FAILED(check_apply(apply))) return DSERR_INVALIDPARAM;
    return set_3d(&Params3D::min_distance, distance, PENDING_MIN_DISTANCE, apply);
}

HRESULT SoundBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    if (!finite3(x, y, z) || FAILED(check_apply(apply))) return DSERR_INVALIDPARAM;
    // The member pointer and the bit must name the same field, since apply_3d() copies only what
    // the bits select.
    return set_3d(&Params3D::position, Vec3{x, y, z}, PENDING_POSITION, apply);
}

HRESULT SoundBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    if (!finite3(x, y, z) || FAILED(check_apply(apply))) return DSERR_INVALIDPARAM;
    return set_3d(&Params3D::velocity, Vec3{x, y, z}, PENDING_VELOCITY, apply);
}

}  // namespace dsound
