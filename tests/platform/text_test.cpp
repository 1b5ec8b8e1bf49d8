/*
 * Checks the text helpers, the frame timer and the log. The text helpers work on C strings with
 * fixed limits and cut what is too long instead of failing, so many cases sit right at a limit.
 * The timer and log tests depend on process-wide state, the clock and the current folder, which
 * they replace at the start and put back at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <filesystem>

#include "compat/win32/win32_testing.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

TEST(Text, NumbersAndJoins) {
    EXPECT_STREQ(format_uint(4294967295u), "4294967295");
    EXPECT_STREQ(format_int(static_cast<i32>(0xFFFFFFFFu)), "-1");

    std::string a(200, 'a'), b(100, 'b');
    std::string joined = concat_text(a.c_str(), b.c_str());
    // The joined text holds at most 255 characters: all 200 of a, then 55 of b. A first part of
    // 300 leaves no room for the second at all.
    EXPECT_EQ(joined, a + std::string(55, 'b'));
    std::string long_a(300, 'x');
    EXPECT_EQ(std::string(concat_text(long_a.c_str(), "tail")), std::string(255, 'x'));

    // append_text adds to a text kept between calls and returns the whole of it. A null empties
    // it, so each sequence must begin with one or it would continue the previous text. It stops at
    // 4095 characters.
    append_text(nullptr);
    append_text("fases\\");
    append_text("");
    EXPECT_STREQ(append_text("Fase1"), "fases\\Fase1");
    append_text(nullptr);
    EXPECT_STREQ(append_text("new"), "new");
    std::string big(5000, 'z');
    append_text(nullptr);
    EXPECT_EQ(std::strlen(append_text(big.c_str())), 4095u);
}

TEST(Text, ComparisonsAndSearches) {
    EXPECT_TRUE(equals_ignore_case("NAVE_PRINCIPAL", "nave_principal"));
    EXPECT_TRUE(equals_ignore_case("\xC7\xC3O", "\xE7\xE3o"));  // code page 1252 capitals
    std::string x(255, 'q');
    EXPECT_TRUE(equals_ignore_case((x + "A").c_str(), (x + "B").c_str()));  // only 255 characters count
    EXPECT_FALSE(equals_ignore_case("abc", "abd"));

    // The search starts at the given index and returns a position in the whole text, so the dot at
    // 1 is passed over. A start equal to the length finds nothing.
    EXPECT_EQ(find_char("a.b.c", 2, '.'), 3);
    EXPECT_EQ(find_char("abc", 3, 'c'), -1);
    EXPECT_EQ(find_char(nullptr, 0, 'c'), -1);
    // Matches may overlap: aa begins at 0, 1 and 2. Unlike the comparison above, counting respects
    // case.
    EXPECT_EQ(count_occurrences("aaaa", "aa"), 3);
    EXPECT_EQ(count_occurrences("Aa", "a"), 1);
    EXPECT_EQ(count_occurrences("a", "aa"), 0);

    char small[4];
    // The size includes the terminator, so four bytes hold three characters.
    copy_text_bounded(small, "abcdef", sizeof small);
    EXPECT_STREQ(small, "abc");
}

// The extension is whatever follows the last dot in the whole path, even when that dot belongs to
// a folder: a.b\c gives b\c. The title is cut only at a dot after the last backslash, and the
// folder comes without its closing backslash. A null output with size 0 is skipped.
TEST(Text, SplitPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* title;
        const char* extension;
    } cases[] = {
        {".\\fases\\Fase1\\sons\\tiro.wav", ".\\fases\\Fase1\\sons", "tiro", "wav"},
        {"nome", "", "nome", ""},
        {".\\pasta\\nome", ".\\pasta", "nome", "\\pasta\\nome"},
        {"a.b\\c", "a.b", "c", "b\\c"},
    };
    for (const Case& c : cases) {
        char title[64], extension[64], folder[64];
        ASSERT_TRUE(split_path(c.path, title, 64, extension, 64, folder, 64));
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(title, c.title) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;
    }
    char title[3];
    split_path("abcdef.x", title, sizeof title, nullptr, 0, nullptr, 0);
    EXPECT_STREQ(title, "ab");
    EXPECT_FALSE(split_path(nullptr, title, 3, nullptr, 0, nullptr, 0));
}

// A suffix is _QL in either case plus one hex digit, whose value is the mask: C gives 12. Without
// a valid suffix, or when nothing would stand before it, the mask is 15 and the name stays whole.
// As _qLf also gives 15, the mask alone does not tell whether a suffix was cut.
TEST(Text, QualitySuffix) {
    struct Case {
        const char* name;
        u32 mask;
        const char* left;
    } cases[] = {
        {"agua_QL3", 3, "agua"}, {"agua_QLC", 12, "agua"}, {"x_ql8", 8, "x"},    {"agua_QL", 15, "agua_QL"},
        {"_QL3", 15, "_QL3"},    {"aguaQL33", 15, "aguaQL33"}, {"a_QLg", 15, "a_QLg"}, {"b_qLf", 15, "b"},
    };
    for (const Case& c : cases) {
        char name[32];
        // The suffix is cut off in place, so the literal has to be copied to writable memory.
        std::strcpy(name, c.name);
        EXPECT_EQ(parse_quality_suffix(name), c.mask) << c.name;
        EXPECT_STREQ(name, c.left) << c.name;
    }
}

TEST(Timer, FrameDeltaIsCappedAndAveragedOverTenFrames) {
    // A driven clock: on a loaded machine the real one would give the short frames any length.
    win32_testing::use_scripted_clock();
    // Starting the timer after the clock switch keeps real and scripted times from mixing in one
    // delta.
    init_frame_timer();
    for (int i = 0; i < 10; ++i) {  // fill the ring with frames of a millisecond
        win32_testing::advance_scripted_clock(0.001);
        compute_frame_delta();
    }
    win32_testing::advance_scripted_clock(0.15);
    const f32 after_pause = compute_frame_delta();
    // One capped frame of 0.09 among nine of 0.001; uncapped it would be 0.0159.
    EXPECT_NEAR(after_pause, 0.0099f, 1e-5f);
    win32_testing::use_real_clock();
}

TEST(Log, FirstLineOfARunReplacesTheOldLogAndLaterLinesAppend) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::string folder = ::testing::TempDir() + "log_test";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    {
        std::ofstream old("teste.log");
        old << "from an earlier run\n";
    }
    // Both calls look alike, so the log must remember that a line was already written. The test
    // therefore needs this to be the first line logged in the process.
    append_log_line("Erro : 1");
    append_log_line("Erro : 2");
    std::ifstream in("teste.log");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "Erro : 1\nErro : 2\n");
    std::filesystem::current_path(previous);
}

}  // namespace
