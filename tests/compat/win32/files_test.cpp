/*
 * Checks the Win32 file calls against a small tree of real files, and then the random numbers,
 * MulDiv and CharLowerA. The fixture builds the tree anew for each of its tests, with names in
 * mixed case; win makes a backslash path into it, and the tests ask for names in other letter
 * cases. Where a call maps or creates a path, the result is compared with the true names under
 * root_.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compat/crt/rand.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so the tests do not meet in one directory; what an
        // earlier run left is removed before the tree is made.
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("win32_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Pilotos" / "Fotos");
        std::filesystem::create_directories(root_ / "fases" / "Fase1" / "texturas");
        for (const char* name : {"b.TGA", "a.tga", "c.bmp", "noext"})
            std::ofstream(root_ / "fases" / "Fase1" / "texturas" / name) << name;
    }
    std::string win(const std::string& relative) const {
        std::string path = root_.string() + "\\" + relative;
        return path;
    }
    std::filesystem::path root_;
};

TEST_F(Files, PathsMapBackslashesAndLetterCase) {
    EXPECT_EQ(win32::map_path(win("pilotos\\fotos").c_str()), (root_ / "Pilotos" / "Fotos").string());
    EXPECT_EQ(win32::map_path(win("FASES\\fase1\\TEXTURAS\\A.TGA").c_str()),
              (root_ / "fases" / "Fase1" / "texturas" / "a.tga").string());
    // A missing last component keeps its name, so that it can be created.
    EXPECT_EQ(win32::map_path(win("PILOTOS\\novo.pil").c_str()), (root_ / "Pilotos" / "novo.pil").string());
    // Nothing here has to exist: the separators change, and the .. stays as written instead of
    // being resolved.
    EXPECT_EQ(win32::map_path(".\\x\\..\\y"), "./x/../y");
}

TEST_F(Files, ListingsAreSortedAndFollowWildcards) {
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"FASES\\Fase1\\texturas\\*.*", {".", "..", "a.tga", "b.TGA", "c.bmp", "noext"}},
        {"fases\\fase1\\texturas\\*.tga", {"a.tga", "b.TGA"}},
        {"fases\\fase1\\texturas\\?.bmp", {"c.bmp"}},
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(win(c.pattern).c_str(), &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << c.pattern;
        std::vector<std::string> found;
        // FindFirstFileA has already filled data with the first entry, so it is stored before
        // FindNextFileA overwrites it.
        do found.emplace_back(data.cFileName);
        while (FindNextFileA(find, &data));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        FindClose(find);
        EXPECT_EQ(found, c.names) << c.pattern;
    }
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA(win("fases\\*.qzo").c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST_F(Files, CreateReadAndDelete) {
    std::string path = win("PILOTOS\\jogador.pil");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
    CloseHandle(file);
    EXPECT_TRUE(std::filesystem::exists(root_ / "Pilotos" / "jogador.pil"));
    file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 3u);
    // From position 1 of "abc" two bytes are left, so asking for 4 succeeds with 2. The zeroed
    // buffer ends the string.
    EXPECT_EQ(SetFilePointer(file, 1, nullptr, FILE_BEGIN), 1u);
    char buffer[4] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 4, &read, nullptr));
    EXPECT_EQ(read, 2u);
    EXPECT_STREQ(buffer, "bc");
    CloseHandle(file);
    EXPECT_FALSE(CloseHandle(file));  // a handle is closed once
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Crt, RandFollowsTheRuntimeRule) {
    crt::srand(1);
    // 41, 18467, 6334 is the sequence Microsoft's C runtime gives for seed 1.
    EXPECT_EQ(crt::rand(), 41);
    EXPECT_EQ(crt::rand(), 18467);
    EXPECT_EQ(crt::rand(), 6334);
    crt::srand(12345);
    for (int i = 0; i < 1000; ++i) {
        int r = crt::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, crt::RAND_MAX_VALUE);
    }
}

TEST(Text, MulDivRoundsAndLowercaseFollowsTheCodePage) {
    EXPECT_EQ(MulDiv(12, 96, 72), 16);
    // -10 * 96 / 72 is -13.33, which rounds to -13; a zero divisor gives -1 instead of a fault.
    EXPECT_EQ(MulDiv(-10, 96, 72), -13);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    char text[] = "ABC\xC0\xD7\xDE\x8A";
    // The text is changed in place, so it has to be an array. No one offset serves: 0xC0 moves by
    // 0x20, 0x8A by 0x10, and 0xD7 stays.
    CharLowerA(text);
    EXPECT_STREQ(text, "abc\xE0\xD7\xFE\x9A");
}

}  // namespace
