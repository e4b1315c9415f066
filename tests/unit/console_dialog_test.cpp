/*
 * Tests choose_folder and explore with fake zenity and xdg-open shell scripts placed first on
 * PATH, capturing console output through with_console. DialogTest sets DISPLAY so that the
 * graphical dialog is tried. FolderPrompt unsets both display variables so that the typed prompt
 * is used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console_redirect.hpp"
#include "platform/file_browser.hpp"
#include "platform/folder_dialog.hpp"

namespace fy::platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder with stand-ins for zenity and xdg-open first on PATH, under a display.
class DialogTest : public testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("fy_dialog_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "bin");
        // The old PATH is kept so that TearDown can put it back.
        saved_path_ = std::getenv("PATH");
        ::setenv("PATH", ((root_ / "bin").string() + ":" + saved_path_).c_str(), 1);
        ::setenv("DISPLAY", ":99", 1);
    }
    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        ::unsetenv("DISPLAY");
        fs::remove_all(root_);
    }
    void fake(const std::string& name, const std::string& body) {
        const auto path = root_ / "bin" / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        // owner_all makes the script executable, so the PATH lookup runs it.
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string choose() {
        std::string chosen;
        with_console("", [&] {
            Console console;
            chosen = choose_folder(console);
        });
        return chosen;
    }

    fs::path root_;
    std::string saved_path_;
};

TEST_F(DialogTest, ZenityChoiceOrCancel) {
    // The dialog prints a path with a dot segment and a trailing slash, and the expected result is
    // normalized without them. A nonzero exit status counts as cancel, even though the script
    // printed a path.
    fake("zenity", "echo '" + (root_ / "a/./b/").string() + "'");
    EXPECT_EQ(choose(), (root_ / "a/b").string());
    fake("zenity", "echo /tmp; exit 1");
    EXPECT_EQ(choose(), "");
}

TEST_F(DialogTest, ExploreOpensTheFolderOfAFileAndWaitsOnlyForTheLauncher) {
    const auto opened = root_ / "opened";
    const auto release = root_ / "release";
    // Until it is opened for writing, the FIFO holds the background cat, keeping a child running
    // after the launcher script has exited.
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    // The launcher leaves a program running until released, as a real one leaves the browser:
    // waiting on that program's output would hang here.
    fake("xdg-open",
         "echo \"$1\" > '" + opened.string() + "'; cat '" + release.string() + "' > /dev/null &");
    std::ofstream(root_ / "photo.jpeg") << "x";
    explore((root_ / "photo.jpeg").string());
    // Opening the FIFO for writing and closing it lets the background cat finish.
    std::ofstream(release).close();
    std::string target;
    std::getline(std::ifstream(opened), target);
    // For a file, explore opens the folder that holds it; for a missing path nothing is launched.
    EXPECT_EQ(target, root_.string());

    fs::remove(opened);
    explore((root_ / "missing").string());
    EXPECT_FALSE(fs::exists(opened));
}

TEST(FolderPrompt, TypedFolderIsCreatedAndGivenAbsolute) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const auto base = fs::temp_directory_path() / ("fy_typed_" + std::to_string(::getpid()));
    fs::create_directories(base);
    std::ofstream(base / "file") << "x";
    std::string chosen;
    // The first answer lies under a regular file and is refused. The second, with ".." and a
    // trailing slash, is created and returned in normalized form.
    const auto output = with_console(
        (base / "file/sub").string() + "\n" + (base / "novo/../nova pasta/").string() + "\n", [&] {
            Console console;
            chosen = choose_folder(console);
        });
    EXPECT_EQ(chosen, (base / "nova pasta").string());
    EXPECT_TRUE(fs::is_directory(base / "nova pasta"));
    EXPECT_NE(output.find("pasta inválida: "), std::string::npos) << output;
    // A blank answer gives an empty choice, and the output starts with the typed-path prompt.
    EXPECT_EQ(with_console("\n",
                           [&] {
                               Console console;
                               chosen = choose_folder(console);
                           })
                  .find("Digite o caminho da pasta"),
              0u);
    EXPECT_EQ(chosen, "");
    fs::remove_all(base);
}

}  // namespace
}  // namespace fy::platform
