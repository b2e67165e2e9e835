// Test support: a fresh folder for a test's files, and the contents of a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <unistd.h>

namespace HalvorineTest {

/**
 * An empty folder in the temporary folder, named after the prefix, the process and the test: copies
 * of a test program running at once (shards, or runs side by side) each have their own.
 */
inline std::string TemporaryDirectory(const std::string& aPrefix)
    {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
        (aPrefix + "_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
    }

/** An empty folder in the temporary folder for a whole suite, named after the prefix and the process. */
inline std::string SuiteDirectory(const std::string& aPrefix)
    {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / (aPrefix + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
    }

/** The bytes of a file; empty when it cannot be read. */
inline std::string FileContents(const std::string& aName)
    {
    std::ifstream in(aName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

} // namespace HalvorineTest
