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

// One part of an object built from the object's one mesh (a unit quad or box) moved and scaled.
struct PartShape {
    std::string material;
    std::string particle_system = {};
    f32 position[3] = {0.0f, 0.0f, 0.0f};
    f32 scale[3] = {1.0f, 1.0f, 1.0f};
    // Baked into the piece, in the object's own units (scaled with the object, unlike `position`,
    // which the part's transform adds after the object's): a turn about y, then an offset.
    f32 turn = 0.0f;
    f32 offset[3] = {0.0f, 0.0f, 0.0f};
    // Above 0: the part's second morph key is its origin, and the first is made so that the two
    // drawn at this weight of the second give the shape (a menu button that folds away).
    f32 collapse_weight = 0.0f;
    f32 hit_points = 100.0f;
    f32 damage = 100.0f;
    f32 points = 100.0f;
    u8 collidable = 1;
    u8 visible = 1;
    u8 indestructible = 0;
    f32 extra_value = 0.0f;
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
    void sound(const std::string& folder, const std::string& name, const std::vector<i16>& samples);
};

// A player ship's three parts.
std::vector<PartShape> ship_parts(const std::string& material);

void write_shared_level_folder(DemoWriter& w);
void write_level_folder(DemoWriter& w);

}  // namespace demo
