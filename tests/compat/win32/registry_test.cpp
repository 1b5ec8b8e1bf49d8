// The settings store's file: a change is made only on a store that could be read back first.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "compat/win32/windows.h"

namespace {

namespace fs = std::filesystem;

constexpr char kStore[] =
    "[HKEY_LOCAL_MACHINE\\Software\\Korvan\\Beta]\n"
    "\"Qualidade\" = dword:00000002\n"
    "\"Efeitos\" = binary:00\n";

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Root reads any file whatever its permission bits. For as long as it lives, this takes the two
// capabilities that allow it out of the process's effective set (they stay permitted, so they
// come back afterwards); for anyone else the bits alone are enough.
class WithoutReadOverride {
public:
    WithoutReadOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        const unsigned override_bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        reduced[0].effective &= ~override_bits;
        changed_ = (saved_[0].effective & override_bits) != 0;
        if (changed_) changed_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutReadOverride() {
        if (changed_) syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) /
                  ("win32_registry_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(store().parent_path());
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(store(), fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }
    fs::path store() const { return folder_ / "korvan" / "registry"; }
    fs::path folder_;
};

// Each way the reload can fail, and each change that would rewrite the store after it: the
// change fails with an error code and what is on disk stays as it was.
TEST_F(Registry, AStoreThatCannotBeReadBackIsNeverWritten) {
    HKEY key = nullptr;
    std::ofstream(store(), std::ios::binary) << kStore;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Korvan\\Beta", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);

    struct Change {
        const char* name;
        std::function<LONG()> run;
    } changes[] = {
        {"set", [&] {
             const BYTE one = 1;
             return RegSetValueExA(key, "Luzes", 0, REG_BINARY, &one, 1);
         }},
        {"delete", [&] { return RegDeleteValueA(key, "Efeitos"); }},
        {"new key", [&] {
             HKEY other = nullptr;
             LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Korvan\\Outra", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &other, nullptr);
             if (other) RegCloseKey(other);
             return result;
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // The file cannot be opened: its permission bits refuse it (root's override set aside).
        {
            fs::permissions(store(), fs::perms::none);
            WithoutReadOverride no_override;
            const int probe = ::open(store().c_str(), O_RDONLY);
            if (probe >= 0) {
                ::close(probe);
                GTEST_SKIP() << "this process reads files whose permission bits refuse it";
            }
            EXPECT_NE(change.run(), ERROR_SUCCESS);
        }
        fs::permissions(store(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(read_text(store()), kStore);

        // It opens but cannot be read: a folder stands in its place.
        fs::rename(store(), folder_ / "kept");
        fs::create_directory(store());
        std::ofstream(store() / "inside") << "x";
        EXPECT_NE(change.run(), ERROR_SUCCESS);
        EXPECT_TRUE(fs::is_regular_file(store() / "inside"));
        fs::remove_all(store());
        fs::rename(folder_ / "kept", store());
    }
    RegCloseKey(key);
}

}  // namespace
