/*
 * Tests the config file helpers: the exact text that written_form makes for one path_to_save
 * value, and reading and writing through a file in a temporary folder made for each test.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "config_file.hpp"
#include "errors.hpp"

namespace fs = std::filesystem;
using namespace fy;

namespace {

struct WrittenFormCase {
    std::string value;
    std::string written;
};

class WrittenForm : public testing::TestWithParam<WrittenFormCase> {};

TEST_P(WrittenForm, IsOneAsciiLineWithLowercaseEscapes) {
    EXPECT_EQ(config_file::written_form(GetParam().value), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WrittenForm,
    testing::Values(WrittenFormCase{"C:/Fotos/Catalogos",
                                    R"({"path_to_save": "C:/Fotos/Catalogos"})"},
                    WrittenFormCase{"/home/u/Fotos de Ação",
                                    R"({"path_to_save": "/home/u/Fotos de A\u00e7\u00e3o"})"},
                    WrittenFormCase{"a\"b\\c", R"({"path_to_save": "a\"b\\c"})"},
                    WrittenFormCase{"t\tn\nr\rb\bf\f", R"({"path_to_save": "t\tn\nr\rb\bf\f"})"},
                    WrittenFormCase{"\x01\x7f", R"({"path_to_save": "\u0001\u007f"})"},
                    WrittenFormCase{"😀", R"({"path_to_save": "\ud83d\ude00"})"},
                    WrittenFormCase{"", R"({"path_to_save": ""})"}));

class ConfigFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // The random seed and the test name make the folder distinct for each test, and remove_all
        // clears leftovers from an earlier run.
        folder =
            fs::temp_directory_path() /
            ("config_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = config_file::path_in(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Binary mode keeps the file byte for byte as given, with no line-end translation.
    void write_raw(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string read_raw() {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder;
    fs::path file;
};

TEST_F(ConfigFileTest, MissingFileGivesNothing) {
    EXPECT_FALSE(config_file::read_path_to_save(file).has_value());
}

TEST_F(ConfigFileTest, NonAsciiFolderRoundTrips) {
    config_file::write_path_to_save(file, "/tmp/Fotos de Ação");
    EXPECT_EQ(read_raw(), R"({"path_to_save": "/tmp/Fotos de A\u00e7\u00e3o"})");
    EXPECT_EQ(config_file::read_path_to_save(file), "/tmp/Fotos de Ação");
}

TEST_F(ConfigFileTest, OtherKeysAreIgnoredAndDroppedOnWrite) {
    // An unknown key is skipped on reading and is not kept on writing.
    write_raw(R"({"other": 1, "path_to_save": "/x"})");
    EXPECT_EQ(config_file::read_path_to_save(file), "/x");
    config_file::write_path_to_save(file, "/y");
    EXPECT_EQ(read_raw(), R"({"path_to_save": "/y"})");
}

TEST_F(ConfigFileTest, BrokenFilesFailAndAreLeftAsTheyWere) {
    // Invalid JSON, a non-object, a missing key and a non-string value must each throw, and the
    // file must be left unchanged.
    for (const std::string text :
         {"not json", "[1, 2]", R"({"path": "/x"})", R"({"path_to_save": 3})"}) {
        write_raw(text);
        EXPECT_THROW(config_file::read_path_to_save(file), Error) << text;
        EXPECT_EQ(read_raw(), text);
    }
}

}  // namespace
