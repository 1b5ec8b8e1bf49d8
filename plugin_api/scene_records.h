// The scene records that behaviour plug-ins read and write in place: the object, its parts,
// their transforms, meshes and particle systems. Korvan and every plug-in are compiled from
// this one header, so the layout below is the binary interface between them: 64-bit, natural
// alignment, every size and offset pinned by the static_asserts at the end. Plug-in code
// names fields; it never computes byte offsets.
//
// The member functions are the host's (scene/; ResourceName's in platform/, since the renderer
// names its records too); a plug-in never calls them, it only sees their declarations.
#pragma once

#include <cstddef>
#include <cstdint>

class Stream;
struct Material;
struct ObjectPart;
struct SceneObject;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct ParticleSystem;
struct SegmentCurve;

struct Vec3 {
    float x;
    float y;
    float z;
};

// A row-major 4x4 matrix with the row-vector convention of the renderer.
struct Matrix4x4 {
    float m[4][4];
};

// One 32-bit word of an object's parameters and behaviour state: a spawn writes floats (host
// services) or integers (level file) here, behaviours keep their own values.
union StateWord {
    float f;
    std::uint32_t u;
    std::int32_t i;
};

// Position, scale and rotation of an object or of a part relative to its object.
struct Transform {
    float position[3];  // world units
    float scale[3];
    float rotation[3];  // radians about x, y, z
    // When set, the world-matrix builder takes this matrix instead of the three vectors.
    // Nothing in the object model sets it; copies of a transform copy the pointer.
    const Matrix4x4* matrix_override;

    Transform();
    // Nine floats from a file: position, rotation, scale (rotation before scale).
    // Always true; a dry stream yields zeros. matrix_override is not touched.
    bool read(Stream& stream);
};

// The fixed 32-byte name of every loaded resource record, NUL-terminated, at most 31 characters.
struct ResourceName {
    char text[32];

    void make_random();
    void set(const char* name);
    bool equals(const char* name) const;
};

// Triangle geometry: CPU copies of the arrays as read from a file, their two device buffers,
// or, when `source` is set, a shared reference to another mesh that frees nothing.
struct Mesh {
    const Mesh* source;
    std::uint32_t vertex_count;    // 1..65535 when loaded, 0 when empty
    std::uint32_t triangle_count;  // 1..65535 when loaded, 0 when empty ("empty" tests this)
    std::uint32_t vertex_format;   // VertexFormat code
    IDirect3DVertexBuffer9* vertex_buffer;
    IDirect3DIndexBuffer9* index_buffer;
    std::uint8_t* vertices;   // vertex_count x stride bytes
    std::uint16_t* indices;   // 3 x triangle_count

    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    void release();
    bool read(Stream& stream);
    void share(const Mesh& src);
    void release_buffers();
    void restore_buffers();
};

// The 40 words that a part copies from its material, so that behaviours and the renderer may
// change a part's blending, colours and animation without touching the shared material.
struct MaterialBlock {
    std::uint32_t blend_mode;     // 0 opaque pass, otherwise the blended pass
    std::uint32_t depth_prepass;  // with a blend mode: drawn into the depth buffer first
    std::uint32_t colour[4];      // per stage, ARGB words; colour[1] is the texture factor
    std::uint32_t ambient;        // red in the lowest byte, then green, blue, alpha
    std::uint32_t diffuse;
    std::uint32_t specular;
    float specular_power;
    float lighting_term;
    float uv_transform[4][4];  // per stage: u scale, v scale, u offset, v offset
    float anim_position[4];    // per stage: current (fractional) frame
    float anim_speed[4];       // per stage: 0 = still
    std::uint32_t anim_loop[4];
    std::uint32_t no_shadow;  // nonzero: no planar shadow and no depth writes
};

// One part of a scene object: hit area, draw item and holder of a private particle system.
struct ObjectPart {
    SceneObject* owner;
    float extra_value;
    std::uint32_t indestructible;
    std::uint32_t collidable;
    std::uint32_t visible;
    float hit_points;  // at or below 0 the part is destroyed; -1 after a kill hit
    float damage;      // dealt to the part it collides with
    float points;      // awarded to the object that destroys the part
    float half_size_x;
    float half_size_z;
    std::uint32_t damage_mode;  // 0 normal, 1 scaled by distance, 2 killed at once
    float max_hit_points;
    std::uint32_t hit_count;
    Transform transform;  // relative to the owner
    MaterialBlock block;
    std::uint32_t range_a[4];  // first mesh: first vertex, vertex count, first triangle, triangle count
    std::uint32_t range_b[4];  // second (shadow) mesh; triangle count 0: shadow from range_a
    float morph_weights[4];
    ParticleSystem* particle_system;       // owned; drawn instead of the triangles
    Material* material;                      // shared, owned by the material registry

    ObjectPart();
    ~ObjectPart();
    ObjectPart(const ObjectPart&) = delete;
    ObjectPart& operator=(const ObjectPart&) = delete;
    static void set_name_entry(char* entry);
    bool read(Stream& stream);
    bool attach_particle_copy(const ParticleSystem* tmpl);
    void free_particle_system();
};

enum ObjectState : std::uint32_t {
    OBJECT_FREE = 0,
    OBJECT_ACTIVE = 1,
    OBJECT_DYING = 2,
};

enum BehaviourEvent : int {
    EVENT_SPAWNED = 1000,
    EVENT_KILLED = 1001,
    EVENT_REMOVED = 1002,
    EVENT_PART_HIT_BASE = 10000,        // + part index
    EVENT_PART_DESTROYED_BASE = 20000,  // + part index
};

using BehaviourExecuteFn = void (*)(SceneObject* self, float dt);  // dt in seconds
using BehaviourEventFn = void (*)(SceneObject* self, int code);

// The game entity: a template of the object registry, or a live copy in an instance pool.
struct SceneObject {
    ResourceName name;  // copies keep the template's name
    Transform transform;
    std::uint32_t part_count;
    ObjectPart* parts;  // part_count parts, owned
    StateWord params[4];  // spawn parameters, then free for the behaviour
    // Free for the behaviour; neither a copy nor a spawn clears it, so a reused slot starts
    // with its former occupant's values. It follows params without a gap.
    StateWord behaviour_state[28];
    float points;                // collected by destroying parts
    std::uint32_t player_owned;  // 1 for the player's shots
    Mesh mesh_a;                 // drawn geometry, parts select triangles by range_a
    Mesh mesh_b;                 // optional shadow geometry, by range_b
    std::uint32_t state;         // ObjectState
    std::uint32_t serial;        // new at construction and at every copy: tells reuse
    BehaviourExecuteFn execute;
    BehaviourEventFn evento;

    SceneObject();
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    void free_parts();
    bool alloc_parts(std::uint32_t n);
    static void set_part_name_table(char* table);
    bool read(Stream& stream);
    bool copy_from_template(const SceneObject& tmpl);
    void send_event(int code);
    void kill();
    void remove();
    void on_device_lost();
    void on_device_reset();
};

enum ParticleKind : std::uint32_t {
    PARTICLE_NONE = 0,
    PARTICLE_SPRITES = 1,
    PARTICLE_ATLAS_SPRITES = 2,
    PARTICLE_MESHES = 3,
    PARTICLE_ORIENTED = 4,
    PARTICLE_RIBBON = 5,
    PARTICLE_BEAM = 6,
    PARTICLE_STREAKS = 1000,
    PARTICLE_PROJECTILES = 1001,
    PARTICLE_HUD_PANEL = 1002,
    PARTICLE_SHOTS = 1003,
    PARTICLE_PUFFS = 1004,
    PARTICLE_GROUND_SPRITES = 1005,
};

using ParticleHitCallback = void (*)(Vec3 point);

inline constexpr std::uint32_t PARTICLE_PARAMS_SIZE = 4096;

// A procedural mesh of quads that a part draws instead of its triangles.
struct ParticleSystem {
    std::uint32_t kind;  // ParticleKind; 0 = nothing made or drawn
    std::uint32_t shader_features;
    std::uint32_t declaration_index;
    std::uint32_t capacity;      // quads the buffers were made for
    std::uint32_t active_count;  // quads drawn; the host clamps it to capacity where it uses it
    std::uint32_t ring_cursor;
    float last_emission_time;
    IDirect3DIndexBuffer9* index_buffer;
    IDirect3DVertexBuffer9* vertex_buffer;
    Vec3 path_next;
    Vec3 path_current;
    Vec3 path_previous;
    Vec3 path_oldest;
    std::uint32_t path_started;
    Vec3 emitter_vector;
    Vec3 last_point;
    float last_segment_time;  // 9999 = no edge yet
    std::uint32_t shape_repeat;
    std::uint32_t shape_vertex_count;
    std::uint32_t shape_index_count;
    std::uint8_t* shape_vertices;  // 32-byte VERTEX_PNT vertices, owned
    std::uint16_t* shape_indices;  // owned
    ResourceName name;
    ObjectPart* owner_part;  // null for registry templates
    alignas(8) std::uint8_t params[PARTICLE_PARAMS_SIZE];  // the kind's block as in the file
    std::uint32_t texture;  // TextureId
    float elapsed;          // seconds since the buffers were made
    std::uint32_t vertex_stride;
    ParticleHitCallback hit_callback;  // plug-ins may set it; the host never does

    ParticleSystem();
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    void reset();
    void release_buffers();
    static void set_texture_name_buffer(char* buffer);
    bool read(Stream& stream);
    bool create_buffers(std::uint32_t kind, std::uint32_t count);
    bool recreate_buffers();
    bool copy_from(const ParticleSystem& tmpl);
    void set_active_count(std::uint32_t n);
    std::uint32_t get_capacity() const;
    void set_emitter_vector(float x, float y, float z);
    void move_emitter(Vec3 from, Vec3 to);
    int hit_test(Vec3 point, float radius_x, float radius_z);
    // The kinds' own work on the emitter path and their hit tests.
    void reemit_along_path(const SegmentCurve& curve);                    // kind 1
    void emit_ribbon_segments(const SegmentCurve& curve, std::uint32_t n);  // kind 5
    int hit_test_beam(Vec3 point, float radius_x, float radius_z);         // kind 6
    int hit_test_projectiles(Vec3 point, float radius_x, float radius_z);  // kind 1001
    int hit_test_shots(Vec3 point, float radius_x, float radius_z);        // kind 1003
    // Emissions of the kinds filled one element at a time; each does nothing on another kind,
    // without buffers or when no element is free.
    void emit_projectile(float x, float y, float z, float angle);  // kind 1001
    void emit_shot(float x, float y, float z, float angle);        // kind 1003; y is not used
    void emit_puff(const Vec3* position, const Vec3* direction, const float size[2], float angle, float life,
                   const std::uint32_t* colours, std::uint32_t extra);  // kind 1004; colours: two or null
    void compact_puffs();                                               // kind 1004, every draw
};

// ---- the binary interface ---------------------------------------------------------------
static_assert(sizeof(void*) == 8, "the plug-in interface is 64-bit");

static_assert(sizeof(Vec3) == 12);
static_assert(sizeof(StateWord) == 4);

static_assert(offsetof(Transform, position) == 0);
static_assert(offsetof(Transform, scale) == 12);
static_assert(offsetof(Transform, rotation) == 24);
static_assert(offsetof(Transform, matrix_override) == 40);
static_assert(sizeof(Transform) == 48);

static_assert(sizeof(ResourceName) == 32);

static_assert(offsetof(Mesh, source) == 0);
static_assert(offsetof(Mesh, vertex_count) == 8);
static_assert(offsetof(Mesh, triangle_count) == 12);
static_assert(offsetof(Mesh, vertex_format) == 16);
static_assert(offsetof(Mesh, vertex_buffer) == 24);
static_assert(offsetof(Mesh, index_buffer) == 32);
static_assert(offsetof(Mesh, vertices) == 40);
static_assert(offsetof(Mesh, indices) == 48);
static_assert(sizeof(Mesh) == 56);

static_assert(offsetof(MaterialBlock, blend_mode) == 0);
static_assert(offsetof(MaterialBlock, depth_prepass) == 4);
static_assert(offsetof(MaterialBlock, colour) == 8);
static_assert(offsetof(MaterialBlock, ambient) == 24);
static_assert(offsetof(MaterialBlock, diffuse) == 28);
static_assert(offsetof(MaterialBlock, specular) == 32);
static_assert(offsetof(MaterialBlock, specular_power) == 36);
static_assert(offsetof(MaterialBlock, lighting_term) == 40);
static_assert(offsetof(MaterialBlock, uv_transform) == 44);
static_assert(offsetof(MaterialBlock, anim_position) == 108);
static_assert(offsetof(MaterialBlock, anim_speed) == 124);
static_assert(offsetof(MaterialBlock, anim_loop) == 140);
static_assert(offsetof(MaterialBlock, no_shadow) == 156);
static_assert(sizeof(MaterialBlock) == 160);  // 40 words

static_assert(offsetof(ObjectPart, owner) == 0);
static_assert(offsetof(ObjectPart, extra_value) == 8);
static_assert(offsetof(ObjectPart, indestructible) == 12);
static_assert(offsetof(ObjectPart, collidable) == 16);
static_assert(offsetof(ObjectPart, visible) == 20);
static_assert(offsetof(ObjectPart, hit_points) == 24);
static_assert(offsetof(ObjectPart, damage) == 28);
static_assert(offsetof(ObjectPart, points) == 32);
static_assert(offsetof(ObjectPart, half_size_x) == 36);
static_assert(offsetof(ObjectPart, half_size_z) == 40);
static_assert(offsetof(ObjectPart, damage_mode) == 44);
static_assert(offsetof(ObjectPart, max_hit_points) == 48);
static_assert(offsetof(ObjectPart, hit_count) == 52);
static_assert(offsetof(ObjectPart, transform) == 56);
static_assert(offsetof(ObjectPart, block) == 104);
static_assert(offsetof(ObjectPart, range_a) == 264);
static_assert(offsetof(ObjectPart, range_b) == 280);
static_assert(offsetof(ObjectPart, morph_weights) == 296);
static_assert(offsetof(ObjectPart, particle_system) == 312);
static_assert(offsetof(ObjectPart, material) == 320);
static_assert(sizeof(ObjectPart) == 328);

static_assert(offsetof(SceneObject, name) == 0);
static_assert(offsetof(SceneObject, transform) == 32);
static_assert(offsetof(SceneObject, part_count) == 80);
static_assert(offsetof(SceneObject, parts) == 88);
static_assert(offsetof(SceneObject, params) == 96);
static_assert(offsetof(SceneObject, behaviour_state) == 112);
static_assert(offsetof(SceneObject, points) == 224);
static_assert(offsetof(SceneObject, player_owned) == 228);
static_assert(offsetof(SceneObject, mesh_a) == 232);
static_assert(offsetof(SceneObject, mesh_b) == 288);
static_assert(offsetof(SceneObject, state) == 344);
static_assert(offsetof(SceneObject, serial) == 348);
static_assert(offsetof(SceneObject, execute) == 352);
static_assert(offsetof(SceneObject, evento) == 360);
static_assert(sizeof(SceneObject) == 368);

static_assert(offsetof(ParticleSystem, kind) == 0);
static_assert(offsetof(ParticleSystem, shader_features) == 4);
static_assert(offsetof(ParticleSystem, declaration_index) == 8);
static_assert(offsetof(ParticleSystem, capacity) == 12);
static_assert(offsetof(ParticleSystem, active_count) == 16);
static_assert(offsetof(ParticleSystem, ring_cursor) == 20);
static_assert(offsetof(ParticleSystem, last_emission_time) == 24);
static_assert(offsetof(ParticleSystem, index_buffer) == 32);
static_assert(offsetof(ParticleSystem, vertex_buffer) == 40);
static_assert(offsetof(ParticleSystem, path_next) == 48);
static_assert(offsetof(ParticleSystem, path_current) == 60);
static_assert(offsetof(ParticleSystem, path_previous) == 72);
static_assert(offsetof(ParticleSystem, path_oldest) == 84);
static_assert(offsetof(ParticleSystem, path_started) == 96);
static_assert(offsetof(ParticleSystem, emitter_vector) == 100);
static_assert(offsetof(ParticleSystem, last_point) == 112);
static_assert(offsetof(ParticleSystem, last_segment_time) == 124);
static_assert(offsetof(ParticleSystem, shape_repeat) == 128);
static_assert(offsetof(ParticleSystem, shape_vertex_count) == 132);
static_assert(offsetof(ParticleSystem, shape_index_count) == 136);
static_assert(offsetof(ParticleSystem, shape_vertices) == 144);
static_assert(offsetof(ParticleSystem, shape_indices) == 152);
static_assert(offsetof(ParticleSystem, name) == 160);
static_assert(offsetof(ParticleSystem, owner_part) == 192);
static_assert(offsetof(ParticleSystem, params) == 200);
static_assert(offsetof(ParticleSystem, texture) == 4296);
static_assert(offsetof(ParticleSystem, elapsed) == 4300);
static_assert(offsetof(ParticleSystem, vertex_stride) == 4304);
static_assert(offsetof(ParticleSystem, hit_callback) == 4312);
static_assert(sizeof(ParticleSystem) == 4320);
