// The demo data set as `korvan-data demo` writes it: every scene file of every folder passes the
// game's own readers, every folder packs into a package whose entries all pass theirs (textures,
// sounds and music included), and the named pieces that the screens and the level look up are
// there with the parts they need; the fonts carry the families the screens ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "compat/d3dx9/font_face.h"
#include "compat/win32/font_registry.h"
#include "compat/win32/windows.h"
#include "demo/demo_data.h"
#include "demo/demo_text.h"
#include "render/vertex_formats.h"
#include "scene/read_failure.h"
#include "tests/scene/scene_test_support.h"
#include "tools/data_commands.h"

namespace {

namespace fs = std::filesystem;

const fs::path& demo_folder() {
    static const fs::path folder = [] {
        // One folder per test: ctest runs the tests of this program side by side.
        const fs::path f = fs::path(KORVAN_TEST_OUTPUT) / "demo_data_test" /
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(f);
        std::ostringstream out, errors;
        EXPECT_TRUE(demo::write_demo_data(f.string(), out, errors)) << errors.str();
        return f;
    }();
    return folder;
}

bool is_scene_file(const fs::path& p) {
    static const std::set<std::string> kinds = {".MQZ", ".QZP", ".QZO", ".qzo", ".qzf"};
    return kinds.count(p.extension().string()) != 0;
}

// The scene files under the folders, materials and particle systems before the objects and the
// level file last, as the game loads them.
std::vector<std::string> scene_files(const std::vector<fs::path>& folders) {
    std::vector<std::string> files;
    for (const fs::path& folder : folders)
        if (fs::exists(folder))
            for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file() && is_scene_file(e.path())) files.push_back(e.path().string());
    auto rank = [](const std::string& p) {
        const std::string ext = fs::path(p).extension().string();
        return ext == ".qzf" ? 3 : (ext == ".QZO" || ext == ".qzo") ? 2 : 1;
    };
    std::stable_sort(files.begin(), files.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    return files;
}

TEST(DemoData, EverySceneFileOfEveryFolderPassesTheReaders) {
    const fs::path root = demo_folder();
    const std::vector<std::vector<fs::path>> groups = {
        {root / "Menus/Inicio"},  {root / "Menus/Fim"},      {root / "Menus/Principal"},
        {root / "Menus/Cockpit"}, {root / "Menus/Pontos"},   {root / "Menus/Creditos"},
        // The level binds its instances to its own objects and to fc.dll beside its file.
        {root / "fases/geral", root / "fases/Fase1"},
    };
    size_t total = 0;
    for (const auto& group : groups) {
        const std::vector<std::string> files = scene_files(group);
        std::ostringstream out;
        EXPECT_EQ(check_scene_files(files, out), 0) << group[0] << "\n" << out.str();
        EXPECT_NE(out.str().find(std::to_string(files.size()) + " of " + std::to_string(files.size()) + " file(s) loaded"),
                  std::string::npos)
            << out.str();
        total += files.size();
    }
    EXPECT_GT(total, 60u);
    const std::vector<std::string> level = scene_files({root / "fases/geral", root / "fases/Fase1"});
    std::ostringstream out;
    check_scene_files(level, out);
    // The instances of the file and of the sequences its lists play, the
    // suspend points before and after the boss, the music change and the take-off.
    for (const char* text : {"141 instance(s)", "2 suspend point(s)", "music \"fase1\" then \"chefe\"", "take-off"})
        EXPECT_NE(out.str().find(text), std::string::npos) << text << "\n" << out.str();
    // The sequences that the level's lists name pass their reader.
    unsigned sequences = 0;
    for (const auto& e : fs::directory_iterator(root / "fases/Fase1/sequencias")) {
        std::ostringstream check;
        EXPECT_TRUE(check_sequence_file(e.path().string(), check)) << e.path() << "\n" << check.str();
        ++sequences;
    }
    EXPECT_EQ(sequences, 6u);
}

TEST(DemoData, EachFolderPacksAndEveryEntryPassesItsReader) {
    const fs::path root = demo_folder();
    const fs::path packages = root.parent_path() / (root.filename().string() + "-packages");
    fs::remove_all(packages);
    fs::create_directories(packages);
    for (const char* folder : {"Menus/Inicio", "Menus/Fim", "Menus/Principal", "Menus/Cockpit", "Menus/Pontos",
                               "Menus/Creditos", "fases/geral"}) {
        const fs::path package = packages / (fs::path(folder).filename().string() + ".uni");
        std::ostringstream out, errors;
        ASSERT_EQ(pack_folder((root / folder).string(), package.string(), out, errors), 0) << folder << errors.str();
        std::ostringstream check;
        EXPECT_EQ(check_package_file(package.string(), check), 0) << folder << "\n" << check.str();
        EXPECT_EQ(check.str().find("refused"), std::string::npos) << check.str();
    }
}

TEST(DemoData, TheNamedPiecesAreThereWithTheirParts) {
    const fs::path root = demo_folder();
    for (const demo::NamedResource& r : demo::demo_named_resources()) {
        const std::string kind = r.kind;
        const std::string ext = kind == "texturas"     ? ".tga"
                                : kind == "Objetos"    ? ".QZO"
                                : kind == "sons"       ? ".WAV"
                                : kind == "sequencias" ? ".qzs"
                                : kind == "musicas"    ? ".ogg"
                                                       : ".MQZ";
        const fs::path file = root / r.folder / kind / (std::string(r.name) + ext);
        ASSERT_TRUE(fs::exists(file)) << file;
        if (r.min_parts == 0) continue;
        // The check prints one line per part; the object's materials are loaded first.
        std::vector<std::string> files = scene_files({root / r.folder / "materiais", root / r.folder / "particulas"});
        files.push_back(file.string());
        std::ostringstream out;
        ASSERT_EQ(check_scene_files(files, out), 0) << out.str();
        const std::string text = out.str();
        std::vector<std::string> parts;
        for (size_t at = text.find("  part "); at != std::string::npos; at = text.find("  part ", at + 1))
            parts.push_back(text.substr(at, text.find('\n', at) - at));
        EXPECT_GE(parts.size(), r.min_parts) << r.name;
        // The parts whose particle systems the game or Geral drive carry one of the kind they drive.
        for (const auto& [part, particle_kind] : r.particle_parts) {
            ASSERT_LT(part, parts.size()) << r.name;
            EXPECT_NE(parts[part].find("(kind " + std::to_string(particle_kind) + ")"), std::string::npos)
                << r.name << ": " << parts[part];
        }
    }
    // What the level folder and the game folder hold beside the resources.
    for (const char* file : {"fases/Fase1/fase.qzo", "fases/Fase1/fase.qzf", "fases/Fase1/musicas/fase1.ogg",
                             "fases/Fase1/loading.tga", "Fontes/korvnmms.qzt", "Fontes/korvncpt.qzt",
                             "Menus/Principal/musicas/menu.ogg", "Menus/Cockpit/loading.tga", "Pilotos/Fotos/Ana.tga"})
        EXPECT_TRUE(fs::exists(root / file)) << file;
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(fs::exists(root / "fases/Fase1/texturas" / ("Mar" + std::to_string(i) + ".tga"))) << i;
}

// An uncompressed true-colour TGA as the demo writer makes them, rows from the top.
struct Tga {
    unsigned width = 0, height = 0, bytes = 0;
    std::vector<unsigned char> data;
    const unsigned char* at(unsigned x, unsigned y) const { return &data[18 + (size_t(y) * width + x) * bytes]; }
};

Tga read_tga(const fs::path& path) {
    Tga t;
    std::ifstream in(path, std::ios::binary);
    t.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_GE(t.data.size(), 18u) << path;
    if (t.data.size() < 18) return {};
    t.width = t.data[12] | t.data[13] << 8, t.height = t.data[14] | t.data[15] << 8, t.bytes = t.data[16] / 8;
    EXPECT_TRUE(t.data[17] & 0x20) << path << ": rows from the top";
    EXPECT_EQ(t.data.size(), 18u + size_t(t.width) * t.height * t.bytes) << path;
    if (t.data.size() != 18u + size_t(t.width) * t.height * t.bytes) return {};
    return t;
}

// Every loading picture carries the loading bar's art where the loading screen takes it from: the
// strip right of u 0.625 at the top (u 0.6364..0.8348, v 0.0078..0.0626), bright and opaque.
TEST(DemoData, EveryLoadingPictureCarriesItsBar) {
    const fs::path root = demo_folder();
    unsigned pictures = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().filename() != "loading.tga") continue;
        ++pictures;
        const Tga t = read_tga(e.path());
        ASSERT_GT(t.width, 0u) << e.path();
        unsigned bright = 0, total = 0;
        for (unsigned y = unsigned(0.0078f * t.height) + 1; y < unsigned(0.0626f * t.height); ++y)
            for (unsigned x = unsigned(0.6364f * t.width) + 1; x < unsigned(0.8348f * t.width); ++x) {
                const unsigned char* p = t.at(x, y);
                ++total;
                bright += std::max({p[0], p[1], p[2]}) > 120 && (t.bytes < 4 || p[3] == 255);
            }
        EXPECT_GT(total, 0u) << e.path();
        EXPECT_EQ(bright, total) << e.path();
    }
    EXPECT_GE(pictures, 2u);
}

// The main menu's button lamps and their glows are discs centred in their pictures, as the hole
// in the face they light up is centred on the lamp: the alpha-weighted middle of each picture is
// its centre, and the disc is as wide as it is tall.
TEST(DemoData, TheButtonLampsAreCentredDiscs) {
    const fs::path root = demo_folder();
    for (int b = 1; b <= 6; ++b)
        for (const char* part : {"_luz", "_brilho"}) {
            const fs::path file = root / "Menus/Principal/texturas" / ("botao" + std::to_string(b) + part + ".tga");
            std::ifstream in(file, std::ios::binary);
            const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_GE(d.size(), 18u) << file;
            const unsigned width = d[12] | d[13] << 8, height = d[14] | d[15] << 8;
            ASSERT_EQ(d[16], 32) << file;
            ASSERT_EQ(d.size(), 18u + size_t(width) * height * 4) << file;
            double sum = 0, sx = 0, sy = 0;
            unsigned left = width, right = 0, top = height, bottom = 0;
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x) {
                    const double a = d[18 + (size_t(y) * width + x) * 4 + 3];
                    sum += a, sx += a * (x + 0.5), sy += a * (y + 0.5);
                    if (a < 128) continue;
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                }
            ASSERT_GT(sum, 0) << file;
            EXPECT_NEAR(sx / sum, width / 2.0, 0.5) << file;
            EXPECT_NEAR(sy / sum, height / 2.0, 0.5) << file;
            EXPECT_EQ(right - left, bottom - top) << file;
        }
}

// The cockpit's guns page shows each 64-texel gun card about 40 pixels wide at 800x600, at half
// strength while the gun is not owned: the price on every such card stands at least 18 texels
// tall (about 11 pixels there) and inside the card's frame, never as a line of small print.
TEST(DemoData, TheGunCardsPricesAreTallEnoughToRead) {
    const Tga sheet = read_tga(demo_folder() / "Menus/Cockpit/texturas/cp_armas.tga");
    ASSERT_EQ(sheet.width, 512u);
    ASSERT_EQ(sheet.height, 256u);
    ASSERT_EQ(sheet.bytes, 4u);
    // The sheet's rows from the top hold the extreme, special, advanced and frontal guns.
    for (unsigned category = 0; category < 4; ++category)
        for (unsigned gun = 0; gun < 8; ++gun) {
            if (gun == 0 || (category == 2 && gun == 1)) continue;  // offered: no price shown
            // The price's light cream, unlike the grey sign and the amber padlock.
            unsigned left = 64, right = 0, top = 64, bottom = 0;
            for (unsigned y = 0; y < 64; ++y)
                for (unsigned x = 0; x < 64; ++x) {
                    const unsigned char* p = sheet.at(gun * 64 + x, (3 - category) * 64 + y);  // blue, green, red, alpha
                    if (p[3] < 128 || p[2] < 200 || p[0] < 120) continue;
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                }
            ASSERT_LT(top, 64u) << "no price on gun " << gun << " of category " << category;
            EXPECT_GE(bottom - top + 1, 18u) << "gun " << gun << " of category " << category;
            EXPECT_GE(right - left + 1, 48u) << "gun " << gun << " of category " << category;  // seven digits
            EXPECT_GE(left, 2u) << "gun " << gun << " of category " << category;
            EXPECT_LE(right, 61u) << "gun " << gun << " of category " << category;
        }
}

LOGFONTA menu_logfont(const char* face) {
    LOGFONTA f{};
    f.lfHeight = -24;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfQuality = ANTIALIASED_QUALITY;
    std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

// The screens find each font by its family, even with another font registered after it (which a
// family the files lack would be given instead), and the menu font's two icon characters are
// drawn by the chosen glyphs where plain DejaVu Sans has fractions.
TEST(DemoData, TheFontsCarryTheFamiliesTheScreensAskForAndTheMenuIcons) {
    const fs::path root = demo_folder();
    const std::string menu = (root / "Fontes/korvnmms.qzt").string(), cockpit = (root / "Fontes/korvncpt.qzt").string();
    const char* plain = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face written, source;
    ASSERT_EQ(FT_New_Face(library, menu.c_str(), 0, &written), 0);
    ASSERT_EQ(FT_New_Face(library, plain, 0, &source), 0);
    EXPECT_STREQ(written->family_name, "Korvan Main Menu");
    for (const content::BorrowedGlyph& icon : demo::kMenuFontIcons) {
        EXPECT_NE(FT_Get_Char_Index(source, icon.from), 0u) << std::hex << icon.from;
        EXPECT_EQ(FT_Get_Char_Index(written, icon.code), FT_Get_Char_Index(source, icon.from)) << std::hex << icon.code;
    }
    EXPECT_EQ(FT_Get_Char_Index(written, 'A'), FT_Get_Char_Index(source, 'A'));
    FT_Done_Face(written);
    FT_Done_Face(source);
    FT_Done_FreeType(library);

    ASSERT_EQ(AddFontResourceA(menu.c_str()), 1);
    ASSERT_EQ(AddFontResourceA(cockpit.c_str()), 1);
    ASSERT_EQ(AddFontResourceA(plain), 1);
    win32::RegisteredFace face;
    ASSERT_TRUE(win32::find_registered_face("Korvan Main Menu", false, false, &face));
    EXPECT_EQ(face.path, menu);
    ASSERT_TRUE(win32::find_registered_face("Korvan Cockpit", false, false, &face));
    EXPECT_EQ(face.path, cockpit);

    // Through the game's font: the icons are not the fractions, the letters are DejaVu's.
    std::unique_ptr<d3dx::FontFace> icons = d3dx::FontFace::open(menu_logfont("Korvan Main Menu"));
    std::unique_ptr<d3dx::FontFace> fractions = d3dx::FontFace::open(menu_logfont("DejaVu Sans"));
    ASSERT_TRUE(icons && fractions);
    for (unsigned char c : {0xBC, 0xBD}) {
        const d3dx::Glyph a = icons->glyph(c), b = fractions->glyph(c);
        EXPECT_GT(a.width * a.height, 0) << int(c);
        EXPECT_TRUE(a.width != b.width || a.height != b.height || a.advance != b.advance) << int(c);
    }
    const d3dx::Glyph a = icons->glyph('A'), b = fractions->glyph('A');
    EXPECT_EQ(std::tie(a.width, a.height, a.advance), std::tie(b.width, b.height, b.advance));
    icons.reset();
    fractions.reset();
    for (const char* file : {menu.c_str(), cockpit.c_str(), plain}) EXPECT_TRUE(RemoveFontResourceA(file));
}

// What each quality's sea reads from the level's textures. Qualities 1 and 2 show the frames
// "Mar0".."Mar63" and add each texel's alpha to its colour, so the alpha must stay a faint glint
// (an opaque frame draws the sea white); qualities 3 and 4 refract the floor "mar_fundo", whose
// alpha is the water mask, and mirror "mar_reflexo".
TEST(DemoData, TheSeaCarriesWhatEachQualityDraws) {
    const fs::path textures = demo_folder() / "fases/Fase1/texturas";
    std::vector<unsigned char> first_frame;
    for (int i = 0; i < 64; ++i) {
        const fs::path file = textures / ("Mar" + std::to_string(i) + ".tga");
        ASSERT_TRUE(fs::exists(file)) << file;
        const Tga t = read_tga(file);
        ASSERT_EQ(t.bytes, 4u) << file << ": the glint lives in the alpha";
        unsigned washed_out = 0, alpha_sum = 0;
        for (unsigned y = 0; y < t.height; ++y)
            for (unsigned x = 0; x < t.width; ++x) {
                const unsigned char* p = t.at(x, y);
                alpha_sum += p[3];
                washed_out += std::min({p[0], p[1], p[2]}) + p[3] >= 230;  // every channel near full
            }
        const unsigned texels = t.width * t.height;
        EXPECT_LT(alpha_sum / texels, 32u) << file;
        EXPECT_LT(washed_out * 20, texels) << file << ": more than a twentieth of the sea turns white";
        if (i == 0) first_frame = t.data;
        else if (i == 32) EXPECT_NE(t.data, first_frame) << "the frames animate";
    }
    const Tga floor = read_tga(textures / "mar_fundo.tga");
    ASSERT_EQ(floor.bytes, 4u);
    unsigned water = 0;
    for (unsigned y = 0; y < floor.height; ++y)
        for (unsigned x = 0; x < floor.width; ++x) water += floor.at(x, y)[3] > 128;
    EXPECT_GT(water * 2, floor.width * floor.height) << "the mask shows water over most of the sea";
    EXPECT_TRUE(fs::exists(textures / "mar_reflexo.tga"));
}

// The level switches on what the settings then choose from: its sea, and shadows, the sun's among
// them ("Sombras" draws only the shadows a level allows).
TEST(DemoData, TheLevelDrawsItsSeaAndAllowsShadows) {
    const fs::path root = demo_folder();
    std::ostringstream out;
    ASSERT_EQ(check_scene_files(scene_files({root / "fases/geral", root / "fases/Fase1"}), out), 0) << out.str();
    EXPECT_NE(out.str().find(", sea"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(", shadows (the sun's too)"), std::string::npos) << out.str();
}

// The ground's parts rise above the sea: the sea is drawn at y 0 after them, and a top that lies
// at 0 fights it for the same pixels, in stripes that change with the view.
TEST(DemoData, TheGroundRisesAboveTheSea) {
    const fs::path level = demo_folder() / "fases/Fase1";
    std::vector<std::string> files = scene_files({level / "materiais"});
    files.push_back((level / "fase.qzo").string());
    std::ostringstream out;
    ASSERT_EQ(check_scene_files(files, out), 0) << out.str();
    const std::string text = out.str();
    unsigned parts = 0;
    for (size_t at = text.find("  part "); at != std::string::npos; at = text.find("  part ", at + 1)) {
        const std::string line = text.substr(at, text.find('\n', at) - at);
        const size_t height = line.find(", height ");
        ASSERT_NE(height, std::string::npos) << line;
        const size_t dots = line.find("..", height);
        ASSERT_NE(dots, std::string::npos) << line;
        EXPECT_GT(std::stof(line.substr(dots + 2)), 0.005f) << line;
        ++parts;
    }
    EXPECT_GT(parts, 0u);
}

// Geral gives each shot its scale when it spawns and flies it at about the ships' height, where
// the collision pass measures it in flat units, 6 / (6 - y) times its world size; a part's hit
// area does not scale with its object. The part that hits is hit over what it draws (the beam's
// unseen area over the beam) and no other part of a shot hits.
TEST(DemoData, EachShotIsHitOverWhatItDraws) {
    struct Shot {
        const char* name;
        u32 hitting_part;
        f32 scale[3];
        f32 height;
        bool round;  // hit as a circle
    } shots[] = {
        {"geral_tiro1", 0, {0.075f, 0.075f, 0.075f}, 3.5f, false},   // the frontal bolt
        {"geral_tiro2", 1, {1.0f, 1.0f, 1.0f}, 3.4f, true},          // the ion charge, under the ship
        {"geral_tiro3", 1, {0.03f, 0.03f, 0.04f}, 3.4f, false},      // the missile's body, likewise
        {"geral_tiro4", 2, {1.0f, 1.0f, 1.0f}, 3.49f, false},        // the area along the beam
        {"geral_tiro11", 0, {0.075f, 0.075f, 0.075f}, 3.5f, true},   // the drone
    };
    const fs::path objects = demo_folder() / "fases/geral/Objetos";
    FakeMeshBuffers buffers;
    TestRegistries registries;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        std::string path = (objects / (std::string(shot.name) + ".QZO")).string();
        std::replace(path.begin(), path.end(), '/', '\\');
        SceneObject* object = registries.objects.load_file(path.c_str());
        ASSERT_NE(object, nullptr) << scene_read_failure();
        ASSERT_LT(shot.hitting_part, object->part_count);
        // (The beam's area hits only while Geral switches it on.)
        for (u32 i = 0; i < object->part_count; ++i)
            if (i != shot.hitting_part) EXPECT_EQ(object->parts[i].collidable, 0) << "part " << i;
        const ObjectPart& part = object->parts[shot.hitting_part];
        // The drawn half extents about the part's origin, where the hit area is centred.
        const Mesh& mesh = object->mesh_a;
        const u32 stride = get_vertex_stride(static_cast<VertexFormat>(mesh.vertex_format));
        ASSERT_GT(part.range_a[1], 0u);
        f32 reach[2] = {0.0f, 0.0f};
        for (u32 v = part.range_a[0]; v < part.range_a[0] + part.range_a[1]; ++v) {
            f32 p[3];
            std::memcpy(p, mesh.vertices + static_cast<size_t>(v) * stride, sizeof p);
            reach[0] = std::max(reach[0], std::fabs(p[0] * part.transform.scale[0]));
            reach[1] = std::max(reach[1], std::fabs(p[2] * part.transform.scale[2]));
        }
        const f32 flat = 6.0f / (6.0f - shot.height);
        const f32 drawn[2] = {reach[0] * shot.scale[0] * flat, reach[1] * shot.scale[2] * flat};
        if (shot.round) {
            EXPECT_EQ(part.half_size_z, 0.0f);
            EXPECT_NEAR(part.half_size_x, std::max(drawn[0], drawn[1]), 0.1f * std::max(drawn[0], drawn[1]));
        } else {
            EXPECT_NEAR(part.half_size_x, drawn[0], 0.1f * drawn[0]);
            EXPECT_NEAR(part.half_size_z, drawn[1], 0.1f * drawn[1]);
        }
    }
}

TEST(DemoData, TheToolWritesTheSetAndRefusesAFolderItCannotMake) {
    const fs::path folder = fs::path(KORVAN_TEST_OUTPUT) / "demo_data_tool";
    fs::remove_all(folder);
    std::ostringstream out, errors;
    EXPECT_EQ(run_data_command({"demo", folder.string()}, out, errors), 0) << errors.str();
    EXPECT_EQ(demo::demo_file_list(folder.string()), demo::demo_file_list(demo_folder().string()));
    // A plain file where the folder should be.
    const fs::path blocked = fs::path(KORVAN_TEST_OUTPUT) / "demo_data_blocked";
    fs::remove_all(blocked);
    { std::ofstream(blocked.string()) << "x"; }
    std::ostringstream out2, errors2;
    EXPECT_EQ(run_data_command({"demo", blocked.string()}, out2, errors2), 1);
    EXPECT_NE(errors2.str().find("Impossivel escrever"), std::string::npos);
    fs::remove(blocked);
}

}  // namespace

namespace {

// The pixels of the image that differ from `background`, and their bounding box.
struct Ink {
    unsigned count = 0;
    int left = 1 << 30, right = -1;
};
Ink ink_of(const content::Image& image, u32 background) {
    Ink ink;
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0; x < image.width; ++x)
            if (image.pixels[y * image.width + x] != background) {
                ++ink.count;
                ink.left = std::min(ink.left, static_cast<int>(x));
                ink.right = std::max(ink.right, static_cast<int>(x));
            }
    return ink;
}

}  // namespace

TEST(DemoText, WordsLandInsideTheirBoxAndShrinkToFit) {
    content::Image image{200, 40, std::vector<u32>(200 * 40, 0xFF000000u)};
    demo::TextStyle style;
    style.pixel_height = 20;
    demo::draw_text_in_box(image, "START", 0, 0, 200, 40, style);
    const Ink centred = ink_of(image, 0xFF000000u);
    ASSERT_GT(centred.count, 50u);
    // Centred across: the margins left and right of the word are within a few pixels.
    EXPECT_NEAR(centred.left, 199 - centred.right, 3);
    EXPECT_LT(std::abs(demo::text_width("STARTSTART", style) - 2 * demo::text_width("START", style)), 3);

    const u32 fitted = demo::fitting_pixel_height("A LONG LABEL THAT DOES NOT FIT", 160, style);
    EXPECT_LT(fitted, style.pixel_height);
    style.pixel_height = fitted;
    EXPECT_LE(demo::text_width("A LONG LABEL THAT DOES NOT FIT", style), 160);

    // Narrowed instead, the words keep their height and fit the width.
    style.pixel_height = 20;
    const i32 line = demo::text_line_height(style);
    style.pixel_width = demo::fitting_pixel_width("A LONG LABEL THAT DOES NOT FIT", 160, style);
    EXPECT_LT(style.pixel_width, 20u);
    EXPECT_LE(demo::text_width("A LONG LABEL THAT DOES NOT FIT", style), 160);
    EXPECT_EQ(demo::text_line_height(style), line);
    EXPECT_EQ(demo::fitting_pixel_width("START", 200, style), 20u);  // never wider than tall
}
