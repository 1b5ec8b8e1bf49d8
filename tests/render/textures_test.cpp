/*
 * Loads images built in memory or on disk and checks the texture slot they land in, the size and
 * format they get, and how slots are bound and released. A low-level loader fills the first free
 * entry of the global slot table, with slot 0 held by the default texture. The registry sits on
 * top and gives those slots lower-case aliases. A refused load must leave the slot table and the
 * registry count as they were, so tests look at the next free slot after each failure. Expected
 * slot numbers depend on the order of loads within a test.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "render/device.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "render/texture_slots.h"
#include "tests/render/render_fixture.h"

namespace {

class TexturesTest : public RenderTest {
protected:
    // A device must exist before the default texture is made, and slot 0 must be taken before a
    // test loads anything, or the first image would not get slot 1.
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(create());
        // The loader makes the default texture once per run; tests that share a run need it too.
        create_default_texture();
    }
    // Loads an image; the slot, or -1 with the error text kept.
    int load(const std::vector<u8>& file, bool dudv = false, bool halve = false, u32 max_size = 0) {
        // The preset id is no slot a test expects, so a load that reports success without writing
        // the id is noticed.
        TextureId id = 12345;
        if (!load_texture_from_memory(file.data(), static_cast<u32>(file.size()), dudv, halve, max_size, &info, &id))
            return -1;
        return static_cast<int>(id);
    }
    ImageInfo info{};
};

TEST_F(TexturesTest, SizesAreRoundedDownToPowersOfTwoWithinTheLimits) {
    // Each side is rounded down by itself: 1000 x 300 gives 512 x 256, and halving gives 256 x
    // 128. A limit is rounded down too, so 100 acts as 64. A side of 1 is not halved to 0.
    const struct {
        u32 w, h;
        bool halve;
        u32 max_size, device_max;
        u32 tw, th;
    } cases[] = {
        {1000, 300, false, 0, 2048, 512, 256}, {1000, 300, true, 0, 2048, 256, 128},
        {1000, 300, false, 64, 2048, 64, 64},  {640, 480, false, 0, 2048, 512, 256},
        {1000, 300, false, 100, 2048, 64, 64}, {3000, 8, false, 0, 1024, 1024, 8},
        {1, 1, true, 0, 2048, 1, 1},
    };
    for (const auto& c : cases) {
        // The fixture's device is shut down first because the new size limits have to be in place
        // when create() runs.
        shutdown_device();
        d3d9::adapter_profile().caps.MaxTextureWidth = c.device_max;
        d3d9::adapter_profile().caps.MaxTextureHeight = c.device_max;
        ASSERT_TRUE(create());
        const int slot = load(make_bmp_solid(c.w, c.h, 0x808080), false, c.halve, c.max_size);
        ASSERT_GE(slot, 0) << info.error_text;
        EXPECT_EQ(info.texture_width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(info.texture_height, c.th) << c.w << "x" << c.h;
        // The source size keeps the file's own width, whatever size the texture got.
        EXPECT_EQ(info.source_width, c.w);
        EXPECT_STREQ(info.file_format, "BMP");
    }
    EXPECT_EQ(floor_pow2(0), 0u);
    EXPECT_EQ(floor_pow2(1), 1u);
    EXPECT_EQ(floor_pow2(1023), 512u);
    // Results stop at 4096, although 65536 is the largest power of two below 100000.
    EXPECT_EQ(floor_pow2(100000), 4096u);
}

// Column 0 is opaque black, column 1 an opaque colour, and the others half-transparent black.
u32 keyed(u32 x, u32) { return x == 0 ? 0xFF000000 : (x == 1 ? 0xFF20C040 : 0x80000000); }

TEST_F(TexturesTest, OpaqueBlackBecomesTransparentAndTheDefaultTextureTakesSlotZero) {
    const int slot = load(make_tga(4, 4, keyed));
    ASSERT_EQ(slot, 1) << info.error_text;
    ASSERT_NE(texture_slots[0], nullptr);
    EXPECT_STREQ(info.file_format, "TGA");
    EXPECT_EQ(info.texture_format, 2u);
    // The key compares alpha as well: 0xFF000000 turns into 0, while 0x80000000 in column 2 stays
    // as it is.
    EXPECT_EQ(read_texel(texture_slots[1], 0, 0), 0x00000000u);  // only opaque black is keyed
    EXPECT_EQ(read_texel(texture_slots[1], 1, 0), 0xFF20C040u);
    EXPECT_EQ(read_texel(texture_slots[1], 2, 0), 0x80000000u);
    // The default image: white at the bottom, a bluish grey at the top right.
    EXPECT_EQ(read_texel(texture_slots[0], 10, 63), 0xFFFFFFFFu);
    // Row 0 is the top of the image and row 63 the bottom. Red sits in bits 16 to 23 and blue in
    // the lowest byte.
    const u32 corner = read_texel(texture_slots[0], 63, 0);
    EXPECT_NEAR(static_cast<int>((corner >> 16) & 0xFF), 74, 2);
    EXPECT_NEAR(static_cast<int>(corner & 0xFF), 79, 2);
}

u32 dudv_source(u32, u32) { return 0xC08040; }  // red C0, green 80, blue 40

TEST_F(TexturesTest, DuDvTexturesOnlyFromEffectiveQualityTwo) {
    const struct {
        u32 quality, format;
    } cases[] = {{1, 2}, {2, 9}, {4, 9}};
    for (const auto& c : cases) {
        // The level is changed on a live device and takes effect at the next load. At level 1 the
        // du/dv request falls back to an ordinary 32-bit texture.
        set_quality_level(c.quality);
        const int slot = load(make_bmp(4, 4, dudv_source), true);
        ASSERT_GE(slot, 0) << info.error_text;
        EXPECT_EQ(info.texture_format, c.format) << c.quality;
        if (c.format == 9) {
            // The 16-bit texel holds V in the high byte and U in the low one, so red C0 and green
            // 80 give C080. Blue is dropped.
            EXPECT_EQ(read_texel16(texture_slots[slot], 2, 2), 0xC080u);  // V from red, U from green
        } else {
            EXPECT_EQ(read_texel(texture_slots[slot], 2, 2), 0xFFC08040u);
        }
        release_texture_slot(static_cast<TextureId>(slot));
    }
}

TEST_F(TexturesTest, FailuresLeaveTheTableAsItWas) {
    const std::vector<u8> bad = {'B', 'M', 1, 2, 3, 4, 5};
    EXPECT_EQ(load(bad), -1);
    // Just the fixed start of the message is compared, since more text follows the bracket.
    EXPECT_EQ(std::strncmp(info.error_text, "Impossivel analizar imagem(", 27), 0) << info.error_text;
    EXPECT_LT(std::strlen(info.error_text), 64u);
    EXPECT_EQ(texture_slots[1], nullptr);

    // A header that claims more pixels than the file holds.
    std::vector<u8> truncated = make_bmp_solid(64, 64, 0x112233);
    // The headers survive the cut but most of the pixel rows are gone, so the failure comes from
    // the data size and not from parsing.
    truncated.resize(200);
    EXPECT_EQ(load(truncated), -1);
    EXPECT_EQ(texture_slots[1], nullptr);

    // A header that claims a picture far beyond any texture.
    std::vector<u8> huge = make_bmp_solid(4, 4, 0x112233);
    // Width and height stand at bytes 18 and 22 of a BMP, low byte first: 60 EA 00 00 is 60000.
    for (size_t at : {18u, 22u}) huge[at] = 0x60, huge[at + 1] = 0xEA, huge[at + 2] = 0, huge[at + 3] = 0;
    EXPECT_EQ(load(huge), -1);
    EXPECT_EQ(texture_slots[1], nullptr);

    // The lowest free slot is reused.
    const std::vector<u8> good = make_bmp_solid(4, 4, 0x123456);
    EXPECT_EQ(load(good), 1);
    EXPECT_EQ(load(good), 2);
    EXPECT_EQ(load(good), 3);
    release_texture_slot(2);
    EXPECT_EQ(load(good), 2);

    // A full table: every slot holds a reference to one texture.
    IDirect3DTexture9* shared = make_colour_texture(0xFFFFFFFF);
    for (u32 i = 0; i < TEXTURE_SLOT_COUNT; ++i)
        if (!texture_slots[i]) {
            shared->AddRef();
            texture_slots[i] = shared;
        }
    EXPECT_EQ(load(good), -1);
    EXPECT_EQ(std::strncmp(info.error_text, "Nenhum slot livre(", 18), 0) << info.error_text;
    // With this the one free slot, the search has to get past all the filled ones below it.
    release_texture_slot(8191);
    EXPECT_EQ(load(good), 8191);
    shared->Release();
}

// A 4 x 4 DXT1 file with the given mip count and second-caps word, 8 bytes per level.
std::vector<u8> make_dds(u32 mip_count, u32 caps2) {
    std::vector<u8> v(128, 0);
    // Writes a 32-bit value low byte first, as the header fields are stored.
    const auto put = [&](size_t at, u32 x) {
        for (int i = 0; i < 4; ++i) v[at + i] = static_cast<u8>(x >> (8 * i));
    };
    std::memcpy(v.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007 | (mip_count > 1 ? 0x20000 : 0));
    put(12, 4);
    put(16, 4);
    put(28, mip_count);
    put(76, 32);
    put(80, 0x4);  // four-character code
    std::memcpy(v.data() + 84, "DXT1", 4);
    put(108, 0x1000 | (mip_count > 1 ? 0x400008 : 0));
    put(112, caps2);
    // Any non-zero second-caps word gets data for six faces, so the file is complete and is
    // refused for its kind, not for missing bytes.
    const u32 faces = caps2 ? 6 : 1;
    // A 4 x 4 DXT1 level is one 8-byte block, and a smaller mip still takes a whole block. Two
    // levels on one face come to 16 bytes, one level on six faces to 48.
    v.resize(v.size() + 8 * mip_count * faces, 0x55);
    return v;
}

TEST_F(TexturesTest, OnlyPlainSingleLevelTexturesAreTaken) {
    EXPECT_EQ(load(make_dds(1, 0)), 1) << info.error_text;
    EXPECT_EQ(info.source_format, 4u);
    EXPECT_STREQ(info.file_format, "DDS");
    EXPECT_EQ(load(make_dds(2, 0)), -1);
    EXPECT_EQ(std::strncmp(info.error_text, "Imagem contem mipmap.(", 22), 0) << info.error_text;
    EXPECT_EQ(load(make_dds(1, 0xFE00)), -1);
    EXPECT_EQ(std::strncmp(info.error_text, "Imagem nao contem textura.(", 27), 0) << info.error_text;
    // Slot 1 went to the plain texture, so an empty slot 2 shows that neither refused file kept a
    // slot.
    EXPECT_EQ(texture_slots[2], nullptr);
}

TEST_F(TexturesTest, BindingReachesTheDeviceOnlyWhenTheIdChanges) {
    ASSERT_EQ(load(make_bmp_solid(4, 4, 0x123456)), 1);
    bind_texture(2, 1, true, false);
    const auto before = d3d9::call_counts().d3d_calls;
    bind_texture(2, 1, true, false);
    EXPECT_EQ(d3d9::call_counts().d3d_calls, before);
    DWORD v = 0;
    bind_texture(2, 1, false, true);
    d3d_device->GetSamplerState(2, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_WRAP));

    // Releasing a bound texture binds texture 0 in its place.
    release_texture_slot(1);
    EXPECT_EQ(stage_texture_ids[2], 0u);
    IDirect3DBaseTexture9* bound = nullptr;
    d3d_device->GetTexture(2, &bound);
    EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9*>(texture_slots[0]));
    // GetTexture() adds a reference, which must be given back or the texture outlives its slot.
    if (bound) bound->Release();
    bind_texture(2, TEXTURE_NONE, false, false);
    d3d_device->GetTexture(2, &bound);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(TexturesTest, RegistryAliases) {
    TextureRegistry registry;
    const std::vector<u8> image = make_bmp_solid(8, 8, 0x445566);
    const u32 size = static_cast<u32>(image.size());
    TextureEntry* fundo = registry.add_texture(image.data(), size, "fundo");
    ASSERT_NE(fundo, nullptr);
    // Aliases are compared in lower case, and a duplicate returns null, not the existing entry.
    EXPECT_EQ(registry.add_texture(image.data(), size, "FUNDO"), nullptr);
    // A writable array is needed because find() lowers the caller's text in place.
    char asked[] = "FuNdO";
    EXPECT_EQ(registry.find(asked), fundo);
    EXPECT_STREQ(asked, "fundo");

    // "_dudv" anywhere asks for a du/dv texture; "dudv" alone does not.
    TextureEntry* bump = registry.add_texture(image.data(), size, "mar_dudv_1");
    ASSERT_NE(bump, nullptr);
    D3DSURFACE_DESC desc;
    // The format of the loaded texture shows which way the alias was taken.
    texture_slots[bump->id]->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_V8U8);
    TextureEntry* plain = registry.add_texture(image.data(), size, "mardudv");
    texture_slots[plain->id]->GetLevelDesc(0, &desc);
    EXPECT_NE(desc.Format, D3DFMT_V8U8);

    const std::string long_alias(40, 'A');
    TextureEntry* cut = registry.add_texture(image.data(), size, long_alias.c_str());
    ASSERT_NE(cut, nullptr);
    // The alias is cut to 31 characters.
    EXPECT_EQ(std::string(cut->alias), std::string(31, 'a'));
    // The cut comes before the duplicate check: this alias has 34 characters, but its first 31
    // match the entry above.
    EXPECT_EQ(registry.add_texture(image.data(), size, (std::string(31, 'a') + "zzz").c_str()), nullptr);

    const u32 slots_before = registry.entries.count;
    EXPECT_EQ(registry.add_texture(image.data(), 10, "broken"), nullptr);
    EXPECT_EQ(registry.entries.count, slots_before);
    EXPECT_FALSE(registry.remove("nada"));
    EXPECT_TRUE(registry.remove("MARDUDV"));
    // The entries took slots 1, 2 and 3 in the order they were added. The refused duplicate used
    // none, so slot 3 is the one just removed.
    EXPECT_EQ(texture_slots[3], nullptr);

    registry.clear();
    EXPECT_EQ(registry.entries.count, 0u);
    // Clearing the registry also points the four stages back at the default texture.
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(stage_texture_ids[s], 0u);
    DWORD filter = 0;
    d3d_device->GetSamplerState(1, D3DSAMP_MAGFILTER, &filter);
    EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));
}

// The screens look textures up by constant names: the alias is copied (the caller's text stays as
// it is), and a miss gives what the caller asked for, the default slot 0 unless it said otherwise.
TEST_F(TexturesTest, RegistryIdsByAnyCaseOrTheCallersMissingValue) {
    TextureRegistry registry;
    const std::vector<u8> image = make_bmp_solid(8, 8, 0x445566);
    const u32 size = static_cast<u32>(image.size());
    const TextureId fundo = registry.add_texture(image.data(), size, "fundo")->id;
    const TextureId cut = registry.add_texture(image.data(), size, std::string(40, 'b').c_str())->id;
    // Lower case and the cut at 31 make this equal to the alias that was registered with 40
    // letters.
    const std::string asked_long = std::string(31, 'B') + "anything";
    const struct {
        const char* alias;
        TextureId missing, id;
    } cases[] = {
        {"FuNdO", 0, fundo},          {"fundo", TEXTURE_NONE, fundo}, {"fund", 0, 0},
        {"fundo2", TEXTURE_NONE, TEXTURE_NONE}, {asked_long.c_str(), 0, cut}, {nullptr, TEXTURE_NONE, TEXTURE_NONE},
    };
    // A hit needs the whole alias: both "fund" and "fundo2" miss. Null is treated as a miss, and
    // the message needs its own guard because streaming a null string is not allowed.
    for (const auto& c : cases) EXPECT_EQ(registry.find_id(c.alias, c.missing), c.id) << (c.alias ? c.alias : "null");
    EXPECT_EQ(registry.find_id("nada"), 0u);
    registry.clear();
}

TEST_F(TexturesTest, RegistryLoadsFilesUnderTheirTitle) {
    TextureRegistry registry;
    const std::vector<u8> image = make_bmp_solid(8, 8, 0x445566);
    const std::string folder = std::string(KORVAN_TEST_OUTPUT);
    const std::string name = "Ceu_Noturno_QL3";
    const std::string path = folder + "/" + name + ".bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    // The game's paths use backslashes; the title is what follows the last one.
    TextureEntry* e = registry.load_file((folder + "\\" + name + ".bmp").c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->alias, "ceu_noturno");
    // A file that exists but holds no bytes gives null, just like the missing file below.
    const std::string empty = folder + "/vazio.bmp";
    f = std::fopen(empty.c_str(), "wb");
    std::fclose(f);
    EXPECT_EQ(registry.load_file((folder + "\\vazio.bmp").c_str()), nullptr);
    EXPECT_EQ(registry.load_file((folder + "/nao_existe.bmp").c_str()), nullptr);
}

}  // namespace
