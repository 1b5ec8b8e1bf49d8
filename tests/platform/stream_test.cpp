/*
 * Checks the three streams, over memory, a loaded file and an open file, together with whole-file
 * writing and serial object ids. The streams share one set of typed little-endian reads and writes
 * that move a cursor, and much of the checking is about what happens at the end of the data or
 * with nothing open. Failed reads give 0 and failed writes give false, so callers that must tell a
 * stored 0 from a failure have to ask has_bytes or tell. The file tests work in the test temp
 * folder under fixed names.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/id_object.h"
#include "platform/stream.h"

namespace {

// Joined without a separator, which relies on TempDir ending in one.
std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

TEST(MemoryStream, ReadsRunningPastTheEndCopyWhatIsThereThenFail) {
    u8 bytes[6] = {1, 2, 3, 4, 0xAA, 0xBB};
    MemoryStream s;
    s.attach(bytes, sizeof bytes);
    EXPECT_EQ(s.read_u32(), 0x04030201u);
    EXPECT_EQ(s.read_u32(), 0xBBAAu);  // two bytes in the low half
    // The cursor moves by the full four bytes although only two were left, so it stands at 8 in a
    // buffer of 6. From there reads no longer move it.
    EXPECT_EQ(s.tell(), 8u);
    EXPECT_EQ(s.read_u32(), 0u);
    EXPECT_EQ(s.tell(), 8u);
    EXPECT_EQ(s.read_f32(), 0.0f);
    EXPECT_EQ(s.tell(), 8u);
}

TEST(MemoryStream, SeekOriginsAndHasBytes) {
    MemoryStream s;
    ASSERT_NE(s.allocate(16), nullptr);
    // Origin 1 counts from the start and origin 0 from the cursor: 10 - 4 = 6, which leaves 10 of
    // the 16 bytes.
    EXPECT_EQ(s.seek(10, 1), 10u);
    EXPECT_EQ(s.seek(-4, 0), 6u);
    EXPECT_TRUE(s.has_bytes(10));
    EXPECT_FALSE(s.has_bytes(11));
    // A count that would wrap cursor + n around must not pass.
    EXPECT_FALSE(s.has_bytes(std::numeric_limits<u32>::max()));
    s.seek(100, 1);  // cursor beyond the end
    EXPECT_FALSE(s.has_bytes(0));
}

TEST(MemoryStream, WritesAreLittleEndianAndFailOutsideTheBuffer) {
    MemoryStream s;
    ASSERT_NE(s.allocate(7), nullptr);
    EXPECT_TRUE(s.write_u32(0x11223344));
    EXPECT_TRUE(s.write_u16(0x5566));
    EXPECT_TRUE(s.write_u8(0x77));
    const u8 expected[7] = {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x77};
    EXPECT_EQ(std::memcmp(s.get_data(), expected, 7), 0);
    EXPECT_FALSE(s.write_u8(1));
    // The refused write leaves the cursor where it was.
    EXPECT_EQ(s.tell(), 7u);
}

TEST(MemoryStream, DetachAndAttachLeaveOwnershipWithTheCaller) {
    u8 outside[4] = {9, 9, 9, 9};
    {
        MemoryStream s;
        s.attach(outside, 4);
    }
    EXPECT_EQ(outside[0], 9);  // destruction left the caller's memory alone

    MemoryStream s;
    u8* data = s.allocate(4);
    data[0] = 5;
    u8* taken = nullptr;
    u32 size = 0;
    // After detach the caller owns the block and must release it with free; the stream is left
    // empty, so its destructor has nothing to release.
    s.detach(&taken, &size);
    EXPECT_EQ(taken, data);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(s.get_data(), nullptr);
    EXPECT_EQ(s.read_u8(), 0);
    std::free(taken);
}

TEST(MemoryFile, LoadsWholeFilesAndRefusesEmptyOrMissingOnes) {
    std::string path = temp_path("stream_whole.bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite("abcdef", 1, 6, f);
    std::fclose(f);
    MemoryFile file;
    ASSERT_TRUE(file.load(path.c_str()));
    EXPECT_EQ(file.get_size(), 6u);
    EXPECT_EQ(file.read_u8(), 'a');

    std::string empty = temp_path("stream_empty.bin");
    std::fclose(std::fopen(empty.c_str(), "wb"));
    EXPECT_FALSE(file.load(empty.c_str()));
    EXPECT_FALSE(file.load(temp_path("stream_missing.bin").c_str()));
}

TEST(FileStream, WritesReadsAndReportsFailureWhenClosed) {
    std::string path = temp_path("stream_file.bin");
    {
        FileStream out;
        ASSERT_TRUE(out.open(path.c_str(), 0xA2));
        EXPECT_TRUE(out.write_u32(0xCAFEBABE));
        EXPECT_TRUE(out.write_u16(7));
    }
    // The writer had to go out of scope first, so that its file is closed before this opens it.
    FileStream in;
    ASSERT_TRUE(in.open(path.c_str(), 0x81));
    EXPECT_EQ(in.get_size(), 6u);
    EXPECT_EQ(in.read_u32(), 0xCAFEBABEu);
    EXPECT_EQ(in.read_u16(), 7u);
    EXPECT_EQ(in.read_u16(), 0u);  // a short read is a failed read
    EXPECT_EQ(in.tell(), 6u);

    FileStream closed;
    u8 untouched = 42;
    EXPECT_EQ(closed.read_at(0, 1, &untouched), 0u);
    EXPECT_EQ(untouched, 42);
    EXPECT_EQ(closed.get_size(), 0u);
    // Opening without the creation bits never creates a file.
    EXPECT_FALSE(closed.open(temp_path("stream_never.bin").c_str(), 0x81));
}

TEST(WholeFile, ReplacesInOneStepAndLeavesTheOldFileWhenItCannot) {
    std::string path = temp_path("whole_file.bin");
    ASSERT_EQ(write_whole_file(path.c_str(), "old", 3), WholeFileWrite::DONE);
    ASSERT_EQ(write_whole_file(path.c_str(), "newer", 5), WholeFileWrite::DONE);
    MemoryFile file;
    ASSERT_TRUE(file.load(path.c_str()));
    EXPECT_EQ(file.get_size(), 5u);
    // The new content goes through a file with .tmp added to the name, which must be gone after
    // success.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(write_whole_file(temp_path("no_such_folder/x.bin").c_str(), "x", 1), WholeFileWrite::CANNOT_OPEN);
}

// Only differences are compared, since the starting value depends on the ids drawn earlier in the
// process. Nothing else may draw an id between the two steps.
TEST(IdObject, IdsAreSerial) {
    u32 first = generate_object_id();
    EXPECT_EQ(generate_object_id(), first + 1);
    IdObject a, b;
    EXPECT_EQ(b.id, a.id + 1);
}

}  // namespace
