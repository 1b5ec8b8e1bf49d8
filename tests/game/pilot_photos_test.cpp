/*
 * Writes small image files into a temporary pilot photo folder and checks which of them the loader
 * registers as textures, under what titles, and what a lookup returns. The fixture creates the
 * device and the default texture first, then makes the temporary game folder current, because the
 * tests load by relative path. Loading fills the shared table of photos and the texture registry,
 * and lookups then go by title.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "compat/win32/windows.h"
#include "content/image_writers.h"
#include "game/pilot_photos.h"
#include "render/device.h"
#include "render/texture_registry.h"
#include "tests/game/game_test_objects.h"
#include "tests/render/device_window.h"

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A game folder with ".\Pilotos\Fotos" and a device for the photos' textures.
class PilotPhotosTest : public ::testing::Test {
protected:
    // The default texture must come before the photos: it takes id 0, so the tests can read 0 as
    // "no photo of its own".
    void SetUp() override {
        ASSERT_TRUE(create_device(device_test_window(), 64, 64, true));
        create_default_texture();  // slot 0, as the program has it
        previous = fs::current_path();
        folder = fs::path(::testing::TempDir()) /
                 ("photos_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Pilotos" / "Fotos");
        fs::current_path(folder);
    }
    // Textures are released while their device still exists, and the old current folder is
    // restored before the deletion, since Windows does not remove a folder that is in use as the
    // current one.
    void TearDown() override {
        texture_registry.clear();
        shutdown_device();
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    // The last four characters choose the encoder, and whatever is not ".bmp" gets TGA bytes.
    // "notes.txt" therefore holds a valid image and can be refused only for its extension.
    void photo(const std::string& file, u32 colour = 0xFF336699u, u32 size = 8) {
        const content::Image image = content::checker_image(size, size, colour, 0xFF000000u, 2);
        const bool bmp = file.size() > 4 && file.substr(file.size() - 4) == ".bmp";
        write_file(fs::path("Pilotos") / "Fotos" / file, bmp ? content::write_bmp(image) : content::write_tga(image));
    }
    std::set<std::string> loaded_names() const {
        std::set<std::string> names;
        for (u32 i = 0; i < photo_count; ++i) names.insert(pilot_photos[i].name);
        return names;
    }

    fs::path previous, folder;
};

TEST_F(PilotPhotosTest, PhotosRegisterUnderTheirTitlesAndRefuseBadOnes) {
    photo("ana.tga");
    photo("ana.bmp", 0xFFFF0000u);  // same title, listed after the TGA: left out
    photo("bia.bmp");
    photo("a..b.tga");  // a title with ".." could lead out of the folder
    // Thirty characters; the title is registered as its first 28, ending in "01".
    photo("abcdefghijklmnopqrstuvwxyz0123.tga");
    photo("notes.txt");
    write_file("Pilotos/Fotos/broken.bmp", {'B', 'M', 1, 2, 3});

    // Of the seven files, three remain: one "ana", "bia" and the shortened long title.
    EXPECT_EQ(load_pilot_photos(".\\Pilotos\\Fotos"), 3u);
    EXPECT_EQ(loaded_names(), (std::set<std::string>{"ana", "bia", "abcdefghijklmnopqrstuvwxyz01"}));
    for (u32 i = 0; i < photo_count; ++i) {
        SCOPED_TRACE(pilot_photos[i].name);
        EXPECT_NE(pilot_photos[i].texture, 0u);
        EXPECT_EQ(find_pilot_photo(pilot_photos[i].name), pilot_photos[i].texture);
    }
    // Registered under the prefix that the photo screens look for.
    char alias[] = "ft_ana";
    ASSERT_NE(texture_registry.find(alias), nullptr);

    // An unknown name falls back to "nobody", and without it to the default texture.
    EXPECT_EQ(find_pilot_photo("zed"), 0u);
    EXPECT_EQ(find_pilot_photo("../ana"), 0u);
    const std::vector<u8> nobody = content::write_tga(content::checker_image(4, 4, 0xFFFFFFFFu, 0xFF000000u));
    TextureEntry* fallback = texture_registry.add_texture(nobody.data(), static_cast<u32>(nobody.size()), "nobody");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(find_pilot_photo("zed"), fallback->id);
    EXPECT_EQ(find_pilot_photo("..\\Fotos\\ana"), fallback->id);
}

TEST_F(PilotPhotosTest, LoadingStopsAtFiftyPhotos) {
    // Two files more than the table holds.
    for (int i = 0; i < 52; ++i) photo("p" + std::to_string(100 + i) + ".tga", 0xFF000000u | u32(i), 4);
    EXPECT_EQ(load_pilot_photos(".\\Pilotos\\Fotos"), kMaxPilotPhotos);
    EXPECT_EQ(photo_count, kMaxPilotPhotos);
}

TEST_F(PilotPhotosTest, OnePhotoByTitleFromThePhotoFolder) {
    photo("cid.bmp");
    photo("dan.tga");
    const TextureId cid = load_pilot_photo("cid");
    EXPECT_NE(cid, 0u);
    EXPECT_EQ(find_pilot_photo("cid"), cid);
    EXPECT_NE(load_pilot_photo("dan"), 0u);
    EXPECT_EQ(load_pilot_photo("eve"), 0u);
    // Titles from pilot and score files never reach outside the folder.
    fs::create_directories("Pilotos/Outra");
    // Lands in Pilotos/Outra as a real image, so the refusals below cannot be put down to a
    // missing file.
    photo("../Outra/x.tga");
    // "*" would match the photos above if it reached a wildcard search.
    for (const char* title : {"..\\Outra\\x", "../Outra/x", "..", "", "*"}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(load_pilot_photo(title), 0u);
    }
}

}  // namespace
