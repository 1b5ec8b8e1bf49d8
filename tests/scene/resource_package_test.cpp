// Resource packages and loose resource folders on a real device and sound manager: every entry
// type through its owner, the scramble and checksums as the format lays them out, refusals at
// every field, the quality filter, duplicate texture titles and case-insensitive folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/dsound/dsound_testing.h"
#include "compat/win32/win32_testing.h"
#include "compat/win32/windows.h"
#include "content/image_writers.h"
#include "content/level_file_writer.h"
#include "content/ogg_writer.h"
#include "content/package_writer.h"
#include "content/scene_samples.h"
#include "content/wav_writer.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"
#include "render/background_layers.h"
#include "render/device.h"
#include "render/reflection.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "render/texture_slots.h"
#include "render/water_surface.h"
#include "scene/game_hooks.h"
#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"
#include "scene/resource_package.h"
#include "scene/read_failure.h"
#include "scene/sequence_registry.h"
#include "tests/render/device_window.h"

// The program-wide objects that the loaders fill, in the program's order.
TextureRegistry texture_registry;
// Globals in one source file are constructed from top to bottom and destroyed in reverse. Each
// object that takes pointers to others therefore has to stand below them, so that they exist
// before it and outlive it.
MaterialRegistry material_registry(&texture_registry);
ParticleSystemRegistry particle_registry(&texture_registry);
ObjectRegistry object_registry(&material_registry, &particle_registry);
SoundManager sound_manager;
BackgroundLayers background_layers(&texture_registry);
WaterSurface water_surface;
RenderTarget reflection_target;
SequenceRegistry sequence_registry;
PluginModule fc_module;
PluginModule geral_module;
Level level(&object_registry, &fc_module, &sound_manager, &background_layers, &sequence_registry);

namespace {

using content::PackageEntryRecipe;
using content::PackageRecipe;
using Bytes = std::vector<u8>;

// Both checker colours are the same, which gives a plain square. The tests tell textures apart by
// their width, not by their colour.
Bytes tga(u32 size, u32 colour) { return content::write_tga(content::checker_image(size, size, colour, colour, 1)); }
Bytes bmp(u32 size, u32 colour) { return content::write_bmp(content::checker_image(size, size, colour, colour, 1)); }
Bytes wav() { return write_wav(WavFormat{}, make_tone(4410, 1, 44100, 440.0, 0.3)); }
Bytes sequence_file(u32 duration) {
    content::SequenceFile file;
    file.duration = duration;
    return content::write_sequence_file(file);
}
Bytes level_file() {
    content::LevelFile file;
    file.markers = {{0, 1000}, {50, 2000}};
    return content::write_level_file(file);
}
// Yields 0 for an unknown name, an empty slot or a failed query, which is why has_texture can
// treat 0 as absence. Aliases longer than 31 characters are cut, and strncpy adds no terminator in
// that case, so the last byte is set by hand.
u32 texture_width(const char* alias) {
    char name[32];
    std::strncpy(name, alias, sizeof name - 1);
    name[sizeof name - 1] = 0;
    TextureEntry* entry = texture_registry.find(name);
    D3DSURFACE_DESC desc{};
    if (!entry || !texture_slots[entry->id] || FAILED(texture_slots[entry->id]->GetLevelDesc(0, &desc))) return 0;
    return desc.Width;
}
bool has_texture(const char* alias) { return texture_width(alias) != 0; }
// Reads four bytes as a little-endian word. The top byte is widened to u32 first, because as an
// int a value of 0x80 or more would be shifted into the sign bit.
u32 word(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24; }

// Gives each test a device, a loopback sound device and an empty folder of its own. The registries
// are globals that outlast a test, so TearDown has to empty them or names would clash in the next
// one. Some tests call TearDown and SetUp themselves to start over halfway.
class ResourcePackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(device_test_window()->hwnd, nullptr);
        ASSERT_TRUE(create_device(device_test_window(), 64, 64, true));
        // The device has to be chosen before init, which opens it.
        dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback);
        sound_manager.init(nullptr, true, false);
        ASSERT_NE(sound_manager.direct_sound, nullptr);
        set_quality(4);
        folder = std::filesystem::path(KORVAN_TEST_OUTPUT) / "resource_package_test" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers from an earlier run would be picked up by the folder loaders. For the same
        // reason, a SetUp called in the middle of a test deletes the files that the test has
        // written so far.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // Clears users before what they use: the level and the objects go before the particle
        // systems, materials and textures. The device is shut down last, since the textures were
        // created on it.
        level.clear();
        sequence_registry.clear();
        object_registry.clear();
        particle_registry.clear();
        material_registry.clear();
        texture_registry.clear();
        sound_manager.release_all();
        dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
        shutdown_device();
    }
    static void set_quality(u32 q) {
        shader_level = 4;
        set_quality_level(q);
    }
    // The name may include sub-folders, which are created as needed, and the full path is returned
    // for the loaders.
    std::string write(const std::string& name, const Bytes& bytes) {
        std::filesystem::path path = folder / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(save_bytes(path.c_str(), bytes));
        return path.string();
    }
    // The file name is fixed, so a second call in the same test replaces the first package, and a
    // path kept from the first call then leads to the new contents.
    std::string write_package(const PackageRecipe& recipe) { return write("test.uni", content::write_package(recipe)); }
    std::filesystem::path folder;
};

// The menu music as the game's service received it (it keeps and frees the buffer).
std::vector<u8> received_menu_music;
// The bytes are copied out before the buffer is freed. Using std::free here requires the scene to
// hand over memory obtained from malloc.
void receive_menu_music(const void* data, u32 size) {
    received_menu_music.assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
    std::free(const_cast<void*>(data));
}

TEST_F(ResourcePackageTest, EveryEntryTypeReachesItsOwner) {
    GameHooks game{};
    game.start_music_from_memory = receive_menu_music;
    set_game_hooks(game);
    received_menu_music.clear();
    PackageRecipe recipe;
    // The loading picture stands first because load_package_loading_picture accepts it only there.
    // The full load passes over it, hence the check below that no texture called loading exists
    // yet.
    recipe.entries.push_back({PACKAGE_LOADING_PICTURE, "loading", tga(16, 0xFF0000FF)});
    recipe.entries.push_back({PACKAGE_TEXTURE_1, "rocha", tga(8, 0xFF00FF00)});
    recipe.entries.push_back({PACKAGE_TEXTURE_2, "fundo", bmp(4, 0xFFFF0000)});
    for (const content::SampleFile& file : content::valid_scene_samples()) {
        const std::string extension = file.file_name.substr(file.file_name.rfind('.') + 1);
        const u32 type = extension == "MQZ" ? PACKAGE_MATERIAL : extension == "QZP" ? PACKAGE_PARTICLE_SYSTEM : PACKAGE_SCENE_OBJECT;
        // The entry name is the file name without its extension, so casco.MQZ is stored as casco
        // and found under that name after loading.
        recipe.entries.push_back({type, file.file_name.substr(0, file.file_name.rfind('.')), file.bytes});
    }
    recipe.entries.push_back({PACKAGE_SOUND, "tiro", wav()});
    recipe.entries.push_back({PACKAGE_SEQUENCE, "onda", sequence_file(12)});
    recipe.entries.push_back({PACKAGE_LEVEL, "fase", level_file()});
    const Bytes ogg = encode_ogg_vorbis(make_tone(4410, 1, 44100, 220.0, 0.3), 1, 44100);
    recipe.entries.push_back({PACKAGE_LEVEL_MUSIC_1, "musica1", ogg});
    // Five bytes that are no music at all: level music is kept as a raw blob without being
    // decoded, so they must come back unchanged.
    recipe.entries.push_back({PACKAGE_LEVEL_MUSIC_2, "musica2", Bytes{1, 2, 3, 4, 5}});
    recipe.entries.push_back({PACKAGE_MENU_MUSIC, "menu", ogg});
    // No loader takes this type, and the package must still load.
    recipe.entries.push_back({12, "futuro", Bytes{9, 9}});
    recipe.entries.push_back({PACKAGE_LOADING_PICTURE, "outra", Bytes{0}});  // not first: skipped
    const std::string path = write_package(recipe);

    // The count covers all the entries, including those that the load passes over.
    EXPECT_EQ(read_package_entry_count(path.c_str()), recipe.entries.size());
    ASSERT_TRUE(load_resource_package(path.c_str())) << scene_read_failure();
    EXPECT_FALSE(has_texture("loading"));
    EXPECT_EQ(texture_width("rocha"), 8u);
    EXPECT_EQ(texture_width("fundo"), 4u);
    EXPECT_NE(material_registry.find("casco"), nullptr);
    EXPECT_NE(particle_registry.find("particula_1"), nullptr);
    EXPECT_NE(object_registry.find("objeto_0"), nullptr);
    EXPECT_NE(sound_manager.find_sound("tiro"), nullptr);
    ASSERT_NE(sequence_registry.find("onda"), nullptr);
    EXPECT_EQ(sequence_registry.find("onda")->duration, 12u);
    EXPECT_EQ(level.marker_count, 2u);
    // The size is asserted first, so the memcmp cannot run past the end of a shorter blob.
    ASSERT_EQ(level.level_music_sizes[0], ogg.size());
    EXPECT_EQ(std::memcmp(level.level_music_blobs[0], ogg.data(), ogg.size()), 0);
    ASSERT_EQ(level.level_music_sizes[1], 5u);
    EXPECT_EQ(static_cast<u8*>(level.level_music_blobs[1])[4], 5);
    EXPECT_EQ(received_menu_music, ogg);
    // Without the game the scene drops the music itself (the sanitizer build sees a leak).
    set_game_hooks({});
    // Emptied so that the check after the next load shows whether the old hook was still called.
    received_menu_music.clear();
    const std::string music_only = write("music.uni", content::write_package({{{PACKAGE_MENU_MUSIC, "menu", ogg}}}));
    ASSERT_TRUE(load_resource_package(music_only.c_str())) << scene_read_failure();
    EXPECT_TRUE(received_menu_music.empty());

    TextureEntry* picture = load_package_loading_picture(path.c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(texture_width("loading"), 16u);
    // A package whose first entry is no loading picture has none.
    recipe.entries.erase(recipe.entries.begin());
    // With the first entry gone, the package begins with the texture rocha. The loading picture
    // called outra is still its last entry, but that position does not count.
    EXPECT_EQ(load_package_loading_picture(write_package(recipe).c_str()), nullptr);
    EXPECT_EQ(read_package_entry_count((folder / "absent.uni").c_str()), 0u);
}

TEST_F(ResourcePackageTest, ScrambleAndChecksumsAsTheFormatLaysThemOut) {
    const Bytes plain = {1, 2, 3, 4, 5, 6, 7, 8, 0xA9, 0xAA};  // two whole words and a tail of two
    const Bytes file = content::write_package({{{PACKAGE_LEVEL_MUSIC_1, "casco", plain}}});
    // An entry count of 4 bytes, a header of 48 and 10 bytes of data, 62 in all. The header holds
    // its checksum, the data size, the type, 32 bytes of name and the data checksum.
    ASSERT_EQ(file.size(), 4u + 48u + 10u);
    EXPECT_EQ(word(file, 0), 1u);
    EXPECT_EQ(word(file, 8), 10u);
    EXPECT_EQ(word(file, 12), static_cast<u32>(PACKAGE_LEVEL_MUSIC_1));
    // The name "casco" and its zero padding, each word exclusive-or'ed with the scramble word.
    const u32 name_words[8] = {0x63736163, 0x0000006F, 0, 0, 0, 0, 0, 0};
    // The sum starts with the size and the type, which are stored plain, and then adds the name
    // words in their scrambled form, wrapping at 32 bits.
    u32 header_sum = 10 + PACKAGE_LEVEL_MUSIC_1;
    for (int i = 0; i < 8; ++i) {
        // The bytes of c, a, s and c are 0x63, 0x61, 0x73 and 0x63, which read as the
        // little-endian word 0x63736163. Padding is scrambled as well, so the zero words appear in
        // the file as the scramble word itself.
        EXPECT_EQ(word(file, 16 + 4 * i), name_words[i] ^ package_scramble_word) << i;
        header_sum += name_words[i] ^ package_scramble_word;
    }
    EXPECT_EQ(word(file, 4), header_sum);
    // Data is scrambled in whole words of four bytes. Ten bytes make two such words, the first
    // being bytes 1 to 4 as 0x04030201, and leave two bytes over.
    EXPECT_EQ(word(file, 52), 0x04030201u ^ package_scramble_word);
    EXPECT_EQ(word(file, 56), 0x08070605u ^ package_scramble_word);
    EXPECT_EQ(file[60], 0xA9);  // the tail stays plain and out of the sum
    EXPECT_EQ(file[61], 0xAA);
    // The data sum carries on from the header sum instead of starting at zero, so it depends on
    // the header too.
    EXPECT_EQ(word(file, 48), header_sum + (0x04030201u ^ package_scramble_word) + (0x08070605u ^ package_scramble_word));

    // A flipped tail bit is not seen; a flipped name bit fails the header checksum.
    Bytes tail_flipped = file;
    // File offset 61 is data byte 9, since the data starts at 52. Flipping its lowest bit turns
    // 0xAA into 0xAB, which is the value expected after loading.
    tail_flipped[61] ^= 1;
    const std::string path = write("tail.uni", tail_flipped);
    ASSERT_TRUE(load_resource_package(path.c_str()));
    EXPECT_EQ(static_cast<u8*>(level.level_music_blobs[0])[9], 0xAB);
    EXPECT_EQ(std::memcmp(level.level_music_blobs[0], plain.data(), 9), 0);
    Bytes name_flipped = file;
    // Offset 20 is the first byte of the second name word, inside the range that the header
    // checksum covers.
    name_flipped[20] ^= 0x10;
    EXPECT_FALSE(load_resource_package(write("name.uni", name_flipped).c_str()));
}

TEST_F(ResourcePackageTest, RefusalsAtEveryField) {
    // No loader takes type 12, so a refusal of this entry comes from the package's own checks and
    // not from its contents.
    const PackageEntryRecipe good{12, "dado", {1, 2, 3, 4, 5, 6}};
    // Every cut of a one-entry package is refused, whichever field it falls in.
    const Bytes whole = content::write_package({{good}});
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        Bytes bytes(whole.begin(), whole.begin() + cut);
        EXPECT_FALSE(load_resource_package(write("cut.uni", bytes).c_str())) << "cut at " << cut;
    }
    // The uncut file loads, which shows that the refusals above were caused by the missing bytes.
    ASSERT_TRUE(load_resource_package(write("whole.uni", whole).c_str()));

    // Builds a fresh one-entry recipe for each case and applies a single change, so no case can
    // affect another.
    auto with = [&](auto change) {
        PackageRecipe recipe{{good}};
        change(recipe);
        return recipe;
    };
    PackageRecipe biggest;
    // The entries carry no data, which keeps even the full package small: 4 + 4096 * 48 = 196612
    // bytes.
    biggest.entries.assign(PACKAGE_MAX_ENTRIES, PackageEntryRecipe{12, "vazio", {}});
    PackageRecipe over = biggest;
    over.entries.push_back(over.entries.back());
    // This data really is one byte too long, while the other oversize case only claims such a size
    // in its header and carries six bytes.
    const Bytes oversized_data(PACKAGE_MAX_ENTRY_SIZE + 1, 0);
    struct Case {
        const char* what;
        PackageRecipe recipe;
        bool accepted;
    };
    // Fields set by hand override what the writer would work out, so a header can contradict its
    // data, as when it claims 7 bytes for 6. Changing only the type sends the same six bytes to a
    // real loader, which must refuse them. The two sequences clash because s and S count as the
    // same name.
    const Case cases[] = {
        {"count 0", with([](PackageRecipe& r) { r.entry_count = 0; }), false},
        {"count above the entries", with([](PackageRecipe& r) { r.entry_count = 2; }), false},
        {"4096 entries", biggest, true},
        {"4097 entries", over, false},
        {"header checksum", with([](PackageRecipe& r) { r.entries[0].header_checksum = 1; }), false},
        {"data checksum", with([](PackageRecipe& r) { r.entries[0].data_checksum = 1; }), false},
        {"size above 16 MiB", with([](PackageRecipe& r) { r.entries[0].size = PACKAGE_MAX_ENTRY_SIZE + 1; }), false},
        {"entry of 16 MiB + 1", PackageRecipe{{{12, "grande", oversized_data}}}, false},
        {"size beyond the data", with([](PackageRecipe& r) { r.entries[0].size = 7; }), false},
        {"a sound that is no sound", with([](PackageRecipe& r) { r.entries[0].type = PACKAGE_SOUND; }), false},
        {"a material that is no material", with([](PackageRecipe& r) { r.entries[0].type = PACKAGE_MATERIAL; }), false},
        {"a level that is no level", with([](PackageRecipe& r) { r.entries[0].type = PACKAGE_LEVEL; }), false},
        {"a sequence twice",
         PackageRecipe{{{PACKAGE_SEQUENCE, "s", sequence_file(1)}, {PACKAGE_SEQUENCE, "S", sequence_file(2)}}}, false},
        {"a name without terminator", PackageRecipe{{{PACKAGE_SEQUENCE, std::string(32, 'n'), sequence_file(1)}}}, true},
    };
    for (const Case& c : cases) {
        // Sequences left from the case before would be refused as duplicates. Clearing at the
        // start of a pass, not at its end, keeps the last case's sequence for the check after the
        // loop.
        sequence_registry.clear();
        EXPECT_EQ(load_resource_package(write("case.uni", content::write_package(c.recipe)).c_str()), c.accepted)
            << c.what;
    }
    // Thirty-two letters fill the name field and leave no room for a terminator. The reader keeps
    // the first 31.
    EXPECT_NE(sequence_registry.find(std::string(31, 'n').c_str()), nullptr);
    EXPECT_FALSE(load_resource_package((folder / "absent.uni").c_str()));
}

TEST_F(ResourcePackageTest, QualitySuffixAtEachLevel) {
    // casco_QL3 is meant for levels 1 and 2; at 3 and 4 it is passed over with its data unchecked.
    PackageEntryRecipe entry{PACKAGE_SEQUENCE, "casco_QL3", sequence_file(3)};
    entry.data_checksum = 0;
    const std::string broken = write("broken.uni", content::write_package({{entry}}));
    // With the override removed, the writer works out the right checksum again, so the two
    // packages differ only in that field.
    entry.data_checksum.reset();
    const std::string good = write("good.uni", content::write_package({{entry}}));
    write("loose/sequencias/casco_QL3.qzs", sequence_file(3));
    write("loose/texturas/casco_QL3.tga", tga(8, 0xFF808080));
    const std::string loose = (folder / "loose").string();
    for (u32 q = 1; q <= 4; ++q) {
        set_quality(q);
        const bool meant = q <= 2;
        // Each source registers the same name, casco, so the registry is emptied before each load
        // to avoid a duplicate and to show which source supplied the record.
        sequence_registry.clear();
        // At levels 1 and 2 the entry is wanted, its checksum is tested and the package fails. At
        // 3 and 4 the same file loads.
        EXPECT_EQ(load_resource_package(broken.c_str()), !meant) << q;
        sequence_registry.clear();
        EXPECT_EQ(load_resource_package(good.c_str()), true) << q;
        EXPECT_EQ(sequence_registry.find("casco") != nullptr, meant) << q;
        sequence_registry.clear();
        load_sequence_folder(loose.c_str());
        EXPECT_EQ(sequence_registry.find("casco") != nullptr, meant) << q;
        texture_registry.clear();
        char error[100] = "";
        EXPECT_TRUE(load_texture_folder(loose.c_str(), error));
        EXPECT_EQ(has_texture("casco"), meant) << q;
        // The texture is counted at every level, even where its suffix keeps it from loading. The
        // sequence file beside it is not counted.
        EXPECT_EQ(count_resource_files(loose.c_str()), 1);
    }
}

TEST_F(ResourcePackageTest, LooseFoldersByKindInTheirOrder) {
    write("TEXTURAS/a.bmp", bmp(4, 0xFF0000FF));  // the folder's case differs from the loader's
    write("TEXTURAS/a.tga", tga(8, 0xFF00FF00));
    // Only the last extension matters: this is a .txt file, so it is neither loaded as an image
    // nor counted.
    write("TEXTURAS/b.JPG.txt", Bytes{1});
    for (const content::SampleFile& file : content::valid_scene_samples()) {
        const std::string extension = file.file_name.substr(file.file_name.rfind('.') + 1);
        std::string name = file.file_name;
        // The cast matters because tolower has undefined behaviour for negative char values.
        // Lower-case names check that the extensions are matched without regard to case.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        write((extension == "MQZ" ? "Materiais/" : extension == "QZP" ? "particulas/" : "objetos/") + name, file.bytes);
    }
    write("sons/tiro.wav", wav());
    const std::string base = folder.string();
    char error[100] = "";
    ASSERT_TRUE(load_resource_folders(base.c_str(), error)) << error;
    // Unlike a repeated sequence, a repeated texture title does not end the load: the 4-pixel BMP
    // is passed over.
    EXPECT_EQ(texture_width("a"), 8u);  // the TGA is found first and keeps the title
    EXPECT_NE(material_registry.find("casco"), nullptr);
    EXPECT_NE(object_registry.find("objeto_0"), nullptr);
    EXPECT_NE(sound_manager.find_sound("tiro"), nullptr);
    // Both files titled a are counted although only one is kept, then the samples and the one
    // sound.
    EXPECT_EQ(count_resource_files(base.c_str()),
              static_cast<int>(2 + content::valid_scene_samples().size() + 1));

    // A refused file ends its loader with its message, and the later kinds are not loaded.
    TearDown();
    // Starting over empties the folder and the registries, so the valid files written above cannot
    // hide the refusal.
    SetUp();
    write("materiais/ruim.MQZ", Bytes{1, 2, 3});
    write("Objetos/x.QZO", Bytes{});
    write("sons/tiro.WAV", wav());
    ASSERT_FALSE(load_resource_folders(folder.string().c_str(), error));
    // The empty object file would be refused too, so this message shows that materials are loaded
    // before objects.
    EXPECT_STREQ(error, "Impossivel carregar material.");
    EXPECT_EQ(sound_manager.find_sound("tiro"), nullptr);
    // Missing sub-folders load nothing and succeed.
    EXPECT_TRUE(load_resource_folders((folder / "nada").string().c_str(), error));
}

// A file that fails to load ends its folder's listing early: the listing is closed all the same.
TEST_F(ResourcePackageTest, AFailedFolderClosesItsListing) {
    const char* const refused[] = {"texturas/x.tga", "fundo/x.tga", "materiais/x.MQZ", "particulas/x.QZP",
                                   "sons/x.WAV",     "Objetos/x.QZO"};
    for (const char* file : refused) {
        // The fixture is already set up when the first pass begins, so each pass tears down before
        // setting up again. The framework's own TearDown then ends the last pass.
        TearDown();
        SetUp();
        write("texturas/bom.tga", tga(8, 0xFF00FF00));  // loaded before the refused file's folder
        write(file, Bytes{1, 2, 3});
        // Taken after the files are written and just before the load, so the comparison covers
        // only handles opened by the loaders.
        const std::size_t open_before = win32_testing::open_find_handles();
        // Emptied in each pass, so a message left from the previous file cannot satisfy the check
        // below.
        char error[100] = "";
        EXPECT_FALSE(load_resource_folders(folder.string().c_str(), error)) << file;
        EXPECT_STRNE(error, "") << file;
        EXPECT_EQ(win32_testing::open_find_handles(), open_before) << file;
    }
}

}  // namespace
