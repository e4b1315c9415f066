/*
 * Runs ImageFiles against a temporary folder tree and an AlbumRegistry filled per test.
 * pre_download_pass returns the image links not yet on disk, and along the way it removes partial
 * downloads and moves shortcuts out of "sem categoria". get_imgs runs as a coroutine on a fresh
 * io_context for each downloaded body. It writes the image under albuns/<title>, adds a shortcut
 * under categorias/<category or "sem categoria">, and calls the progress callback. When writing
 * fails, it fills run_error and throws FatalException. All cases in one process share a run log,
 * which the tests read back.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "engine/image_files.hpp"
#include "engine/registry.hpp"
#include "engine/run_log.hpp"
#include "errors.hpp"

namespace {

namespace fs = std::filesystem;
using fy::engine::AlbumEntry;
using fy::engine::AlbumRegistry;
using fy::engine::ImageFiles;
using fy::engine::Response;

// Image links are built on this prefix; the last path part becomes the file name, with .jpg stored
// as .jpeg.
const std::string img = "https://photo.yupoo.com/loja/";

std::string small_jpeg() {
    // A 64x48 RGB picture whose bytes are i*7, wrapping modulo 256. It is compressed at 4:2:0,
    // quality 85, with pitch 0 meaning tightly packed rows.
    std::vector<unsigned char> rgb(64 * 48 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<unsigned char>(i * 7);
    }
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, rgb.data(), 64, 0, 48, TJPF_RGB, &out, &size, TJSAMP_420, 85, 0);
    std::string jpeg(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

// A JPEG whose EXIF block ends inside its first directory entry.
std::string jpeg_with_cut_exif() {
    const std::string tiff("II*\0\x08\0\0\0\x05\0\x12\x01\x03\0", 14);
    // The single length byte is 2 + 6 + 14 = 22, preceded by a zero high byte. It covers the
    // length field itself, the six-byte "Exif\0\0" header and the TIFF bytes.
    const std::string app1 = std::string("\xFF\xE1\0", 3) + char(2 + 6 + tiff.size()) +
                             std::string("Exif\0\0", 6) + tiff;
    const std::string jpeg = small_jpeg();
    // The EXIF segment goes right after the JPEG's first two bytes, ahead of all its other
    // segments.
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads every byte, opened as binary so nothing is translated.
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the function returns.
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted because directory iteration order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

class ImageFilesTest : public ::testing::Test {
  protected:
    // The log file path includes the process id, so parallel processes never share a file. Any
    // file left from an earlier run is removed before the log is opened.
    static void SetUpTestSuite() {
        // Per process: ctest runs the cases of this file in parallel processes.
        log_file = fs::path(::testing::TempDir()) /
                   ("image_files_test_" + std::to_string(::getpid()) + ".log");
        fs::remove(log_file);
        fy::engine::run_log::open(log_file);
    }

    // Each test gets its own root, named after it and wiped first, and a fresh registry with the
    // catalog "loja".
    void SetUp() override {
        root = fs::path(::testing::TempDir()) /
               ("image_files_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root);
        albums = AlbumRegistry();
        albums.ensure_catalog("loja");
    }

    void add_album(const std::string& title, std::optional<std::string> category,
                   std::optional<std::vector<std::string>> imgs) {
        AlbumEntry entry;
        // The log lines checked later quote this album link next to the image link.
        entry.album_link = "https://loja.x.yupoo.com/albums/" + title + "?uid=1";
        entry.category_title = std::move(category);
        entry.imgs = std::move(imgs);
        albums.insert("loja", title, std::move(entry));
    }

    fs::path catalog() const { return root / "fotos_yupoo" / "loja"; }

    // One run of the handler on a real event loop; rethrows what it raised.
    void handle(ImageFiles& files, const std::string& link, std::string body) {
        // A fresh loop per call, which run() drains until the coroutine ends. The completion
        // handler captures any exception, which is rethrown so that EXPECT_THROW sees it.
        boost::asio::io_context loop;
        std::exception_ptr raised;
        Response r{std::move(body), 200, link, std::nullopt};
        boost::asio::co_spawn(loop, files.get_imgs(std::move(r), [this] { ++advanced; }),
                              [&](std::exception_ptr e) { raised = e; });
        loop.run();
        if (raised) {
            std::rethrow_exception(raised);
        }
    }

    // Shared by all cases in the process, set once in SetUpTestSuite.
    static inline fs::path log_file;
    fs::path root;
    AlbumRegistry albums;
    // Filled by ImageFiles when a write fails; tests check its prefix.
    std::string run_error;
    // Counts calls of the progress callback passed to get_imgs.
    int advanced = 0;
};

TEST_F(ImageFilesTest, PassRequestsOnlyMissingFilesAndCleansLeftovers) {
    // The links "video" and "noslash" yield no file, and the query in cc33's link is kept in the
    // request. bb22 is still requested, though a .part file exists, and "Sem imagens" adds
    // nothing.
    add_album("Bolsa", std::nullopt,
              std::vector<std::string>{img + "aa11.jpg", "video", "noslash", img + "bb22.jpg",
                                       img + "cc33.jpg?x=1"});
    add_album("Sem imagens", std::nullopt, std::nullopt);
    const fs::path folder = catalog() / "albuns" / "Bolsa";
    write_file(folder / "aa11.jpeg", "");  // an empty file left by an earlier failure counts
    write_file(folder / ".bb22.jpeg.77.part", "half");
    write_file(folder / "notas.txt", "mine");

    ImageFiles files(root.string(), albums, run_error);
    EXPECT_EQ(files.pre_download_pass(),
              (std::vector<std::string>{img + "bb22.jpg", img + "cc33.jpg?x=1"}));
    // The .part leftover is deleted, while the unrelated notas.txt stays.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"aa11.jpeg", "notas.txt"}));
}

TEST_F(ImageFilesTest, PassMovesTheShortcutOutOfNoCategory) {
    const struct {
        bool other_shortcut;  // another album's shortcut keeps "sem categoria" alive
    } cases[] = {{false}, {true}};
    // SetUp() runs again on each pass so both cases start from an empty tree.
    for (const auto& c : cases) {
        SetUp();
        add_album("Tenis", "Calçados", std::vector<std::string>{img + "t1.jpg", img + "t2.jpg"});
        add_album("Bone", std::nullopt, std::vector<std::string>{img + "b1.jpg"});
        write_file(catalog() / "albuns" / "Tenis" / "t1.jpeg", "x");
        write_file(catalog() / "albuns" / "Bone" / "b1.jpeg", "x");
        const fs::path no_category = catalog() / "categorias" / "sem categoria";
        fs::create_directories(no_category);
        // The relative target "../../albuns/Tenis" still resolves after the move, because every
        // category folder sits at the same depth.
        fs::create_directory_symlink("../../albuns/Tenis", no_category / "Tenis.lnk");
        if (c.other_shortcut) {
            fs::create_directory_symlink("../../albuns/Bone", no_category / "Bone.lnk");
        }

        ImageFiles files(root.string(), albums, run_error);
        // Only t2 is missing on disk; Bone's only image already exists.
        EXPECT_EQ(files.pre_download_pass(), std::vector<std::string>{img + "t2.jpg"});
        // The emptied "sem categoria" folder disappears, unless Bone's shortcut still lives there.
        EXPECT_EQ(fs::exists(no_category), c.other_shortcut);
        EXPECT_FALSE(fs::exists(fs::symlink_status(no_category / "Tenis.lnk")));
        const fs::path moved = catalog() / "categorias" / "Calçados" / "Tenis.lnk";
        ASSERT_TRUE(fs::is_symlink(moved));
        EXPECT_EQ(fs::read_symlink(moved), "../../albuns/Tenis");
        EXPECT_TRUE(fs::equivalent(moved, catalog() / "albuns" / "Tenis"));
    }
}

TEST_F(ImageFilesTest, HandlerWritesTheImageAndOneShortcut) {
    add_album("Bolsa", std::nullopt, std::vector<std::string>{img + "aa11.jpg", img + "bb22.jpg"});
    ImageFiles files(root.string(), albums, run_error);
    const std::string jpeg = small_jpeg();
    // This JPEG has no EXIF, so it is stored exactly as downloaded.
    handle(files, img + "aa11.jpg", jpeg);
    handle(files, img + "bb22.jpg", jpeg);

    const fs::path folder = catalog() / "albuns" / "Bolsa";
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"aa11.jpeg", "bb22.jpeg"}));
    EXPECT_EQ(read_file(folder / "aa11.jpeg"), jpeg);
    const fs::path no_category = catalog() / "categorias" / "sem categoria";
    // Two images in the same album leave a single shortcut.
    EXPECT_EQ(names_in(no_category), std::vector<std::string>{"Bolsa.lnk"});
    EXPECT_EQ(fs::read_symlink(no_category / "Bolsa.lnk"), "../../albuns/Bolsa");
    EXPECT_EQ(advanced, 2);
    EXPECT_TRUE(run_error.empty());
}

TEST_F(ImageFilesTest, MalformedExifStoresTheDownloadedBytesAndLogsTheLinks) {
    add_album("Bolsa", "Bolsas", std::vector<std::string>{img + "aa11.jpg"});
    ImageFiles files(root.string(), albums, run_error);
    const std::string body = jpeg_with_cut_exif();
    // The cut EXIF makes the orientation step fail. The bytes are still saved unchanged, and the
    // album's shortcut is still made.
    handle(files, img + "aa11.jpg", body);

    EXPECT_EQ(read_file(catalog() / "albuns" / "Bolsa" / "aa11.jpeg"), body);
    EXPECT_TRUE(fs::is_symlink(catalog() / "categorias" / "Bolsas" / "Bolsa.lnk"));
    // The log holds the EXIF error text, then the album link and image link in brackets, ending in
    // CRLF.
    EXPECT_NE(read_file(log_file).find("INFO - unpack requires a buffer of 12 bytes:  "
                                       "[https://loja.x.yupoo.com/albums/Bolsa?uid=1, " +
                                       img + "aa11.jpg]\r\n"),
              std::string::npos);
    // The image counts as done despite the EXIF error.
    EXPECT_EQ(advanced, 1);
}

TEST_F(ImageFilesTest, BytesThatAreNoImageEndTheRunAndLeaveNoFile) {
    add_album("Bolsa", std::nullopt, std::vector<std::string>{img + "aa11.jpg"});
    ImageFiles files(root.string(), albums, run_error);
    // HTML instead of an image ends the run with FatalException.
    EXPECT_THROW(handle(files, img + "aa11.jpg", "<html>not found</html>"), fy::FatalException);

    // rfind with position 0 checks only that run_error starts with this text.
    EXPECT_EQ(run_error.rfind("error write file: ", 0), 0u) << run_error;
    // No file and no partial leftover remain in the album folder.
    EXPECT_TRUE(names_in(catalog() / "albuns" / "Bolsa").empty());
    EXPECT_NE(read_file(log_file).find("error write file URL: "
                                       "[https://loja.x.yupoo.com/albums/Bolsa?uid=1, " +
                                       img + "aa11.jpg]"),
              std::string::npos);
    // No progress is reported for the failed image.
    EXPECT_EQ(advanced, 0);
}

TEST_F(ImageFilesTest, UnusableSaveFolderEndsTheRunWithItsReason) {
    add_album("Bolsa", std::nullopt, std::vector<std::string>{img + "aa11.jpg"});
    // A plain file where fotos_yupoo should be makes the album folder impossible to create.
    write_file(root / "fotos_yupoo", "a file where the folder should be");
    ImageFiles files(root.string(), albums, run_error);
    EXPECT_THROW(handle(files, img + "aa11.jpg", small_jpeg()), fy::FatalException);
    // The reason names the full folder path that could not be created.
    EXPECT_EQ(run_error.rfind("não foi possível criar a pasta " + root.string() +
                                  "/fotos_yupoo/loja/albuns/Bolsa: ",
                              0),
              0u)
        << run_error;
}

}  // namespace
