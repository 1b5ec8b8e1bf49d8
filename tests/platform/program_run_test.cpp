#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "compat/win32/windows.h"

// The program itself, run as a player would start it.
namespace {

struct ProgramRun {
    int exit_code;
    std::string output;
};

ProgramRun run_korvan(const std::filesystem::path& config) {
    // Started in the empty settings folder: the game folder of the build holds the demo data,
    // with which the program would run until stopped. The shell adds the exit code on a line of
    // its own after the program's output.
    const std::string marker = "\nexit code ";
    std::string command = "cd \"" + config.string() + "\" && XDG_CONFIG_HOME=\"" + config.string() +
                          "\" XDG_RUNTIME_DIR=\"" + config.string() + "\" timeout 30 \"" + KORVAN_BINARY +
                          "\" 2>&1; status=$?; echo; echo \"exit code $status\"";
    ProgramRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    pclose(pipe);
    size_t at = run.output.rfind(marker);
    if (at != std::string::npos) {
        run.exit_code = std::atoi(run.output.c_str() + at + marker.size());
        run.output.erase(at);
    }
    return run;
}

std::filesystem::path fresh_folder(const char* name) {
    auto folder = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(Program, AFirstRunWritesTheDefaultSettings) {
    auto config = fresh_folder("korvan_first_run");
    ProgramRun run = run_korvan(config);
    EXPECT_TRUE(std::filesystem::exists(config / "korvan" / "registry"));
    // With no screen to load, the program ends with the fatal message and -1.
    EXPECT_NE(run.output.find("It was not possible to load a necessary file."), std::string::npos) << run.output;
    EXPECT_EQ(run.exit_code, 255);
}

TEST(Program, ASecondCopyEndsAtOnceWithZero) {
    auto config = fresh_folder("korvan_second_copy");
    setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
    HANDLE lock = CreateMutexA(nullptr, TRUE, "QZ BETA");
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(GetLastError(), 0u);
    ProgramRun run = run_korvan(config);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(std::filesystem::exists(config / "korvan" / "registry"));  // nothing else was done
    CloseHandle(lock);
}

}  // namespace
