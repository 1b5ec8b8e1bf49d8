// The pieces shared by the demo recipe's files: the writer that lays files out under the game
// folder, and the level folders ("fases\geral" and "fases\Fase1").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "content/font_writer.h"
#include "content/image_writers.h"
#include "platform/types.h"

namespace demo {

// The flat collision units are ground units; the ships' height (3.5) is seen 6 / (6 - 3.5)
// times larger there.
constexpr f32 kAirScale = 2.4f;

// One part of an object built from the object's one mesh (a unit quad or box) moved and scaled.
struct PartShape {
    std::string material;
    std::string particle_system = {};
    f32 position[3] = {0.0f, 0.0f, 0.0f};
    f32 scale[3] = {1.0f, 1.0f, 1.0f};
    // Baked into the piece, in the object's own units (scaled with the object, unlike `position`,
    // which the part's transform adds after the object's): a turn about y, a roll about z (the
    // sense of the part rotation's z angle), then an offset.
    f32 turn = 0.0f;
    f32 roll = 0.0f;
    f32 offset[3] = {0.0f, 0.0f, 0.0f};
    // Above 0: the part's second morph key is its origin, and the first is made so that the two
    // drawn at this weight of the second give the shape (a menu button that folds away).
    f32 collapse_weight = 0.0f;
    f32 hit_points = 100.0f;
    f32 damage = 100.0f;  // per second of contact, or at once when the behaviour says so
    f32 points = 100.0f;
    u8 collidable = 1;
    u8 visible = 1;
    u8 indestructible = 0;
    f32 extra_value = 0.0f;
    // Half width and half depth of the hit area in the game's flat collision units (ground
    // units: a part at the ships' height counts 2.4 times its size there). Negative: half the
    // part's own size, which fits a ground object drawn at scale 1.
    f32 hit_half[2] = {-1.0f, -1.0f};
};

// A corner of a built mesh. `morph_position` and `morph_normal` are its second key, used when the
// object is written as a morph mesh.
struct MeshCorner {
    f32 position[3];
    f32 normal[3];
    f32 uv[2];
    f32 morph_position[3];
    f32 morph_normal[3];
};

// One part of a built object: its material and its stretch of the object's one mesh, laid out in
// the object's own frame. The part stays at the object's origin with the unit scale, so the
// object turns and scales as one body (a part's own offset would be applied after the object's
// turn, in the world).
struct BuiltPart {
    std::string material;
    std::vector<MeshCorner> corners;
    std::vector<u16> indices;
    u8 collidable = 0;

    // A box of the given centre and size; both keys alike.
    void add_box(f32 cx, f32 cy, f32 cz, f32 sx, f32 sy, f32 sz);
    // A four-cornered face, its corners clockwise as seen from the side it faces.
    void add_face(const MeshCorner& a, const MeshCorner& b, const MeshCorner& c, const MeshCorner& d);
    // A flat rectangle facing up (+y) at height y from x0..x1 and z0..z1 (z upward on the menu
    // screens), its picture upright: u from x0 to x1, v from the top edge z1 down to z0. Both
    // keys alike.
    void add_flat(f32 x0, f32 z0, f32 x1, f32 z1, f32 y, f32 u0 = 0, f32 v0 = 0, f32 u1 = 1, f32 v1 = 1);
};

struct DemoWriter {
    std::filesystem::path root;
    bool ok = true;
    std::string failure;
    std::vector<std::string> written;

    bool file(const std::string& relative, const std::vector<u8>& bytes);
    bool copy(const std::string& relative, const std::string& source);
    // The installed font `source` renamed to `family`, with the borrowed codes (content/font_writer.h).
    bool font(const std::string& relative, const std::string& source, const std::string& family,
              const std::vector<content::BorrowedGlyph>& borrowed = {});
    void texture(const std::string& folder, const std::string& name, const content::Image& image);
    // An unlit material shows its texture at full brightness, whatever the lights.
    void material(const std::string& folder, const std::string& name, const std::vector<std::string>& textures,
                  u32 blend = 0, u32 diffuse = 0x00B2B2B2, bool lit = true);
    // The texture and a material "m_" + name that shows it.
    void textured(const std::string& folder, const std::string& name, const content::Image& image, u32 blend = 0,
                  bool lit = true);
    void object(const std::string& path, const std::vector<PartShape>& parts, bool box = false);
    // The object of the built parts, as a static mesh or, with `morph`, a mesh of two keys.
    void built_object(const std::string& path, const std::vector<BuiltPart>& parts, bool morph = false);
    void sound(const std::string& folder, const std::string& name, const std::vector<i16>& samples);
};

void write_shared_level_folder(DemoWriter& w);
void write_level_folder(DemoWriter& w);

}  // namespace demo
