/*
 * Tests ImageStore, which decodes picture files, gives each distinct picture one small integer id,
 * and keeps a copy of it in ImageStore::imagesFolder() under an ASCII-only name that is numbered
 * when names clash. For every test the fixture points globTmpDir into a fresh temporary directory
 * and restores it afterwards, and the file counts below expect imagesFolder() to start empty. Test
 * pictures come from writePicture, whose seed changes every pixel, so two seeds give two different
 * pictures under the same name. A last test checks ImageFingerprint::compute on its own.
 */
#include "model/ImageStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/PlantedPause.h"
#include "support/TempDir.h"

namespace bw {
namespace {

namespace fs = std::filesystem;

class ImageStoreTest : public ::testing::Test {
protected:
    // The old globTmpDir is kept so that TearDown can put back the value other tests see.
    void SetUp() override {
        savedTmp_ = globTmpDir;
        globTmpDir = dir_ / "tmp";
    }
    void TearDown() override { globTmpDir = savedTmp_; }

    // A small picture whose colours depend on seed, written to folder/name.
    fs::path writePicture(const fs::path& folder, const std::string& name, int seed, bool alpha = false) {
        // The uint8_t casts wrap channel values above 255. The blue channel seed * 7 differs
        // between any two seeds below 256, so different seeds never give the same picture.
        kit::Surface s(8, 6, alpha);
        for (int y = 0; y < s.height(); ++y) {
            for (int x = 0; x < s.width(); ++x) {
                s.setPixel(x, y, {uint8_t(x * 30 + seed), uint8_t(y * 40 + seed), uint8_t(seed * 7), 128});
            }
        }
        fs::create_directories(folder);
        const fs::path file = folder / name;
        kit::writeImage(file, s);
        return file;
    }
    // Counts every entry directly inside folder. std::filesystem::directory_iterator throws if
    // folder does not exist.
    static size_t fileCount(const fs::path& folder) {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
        return n;
    }

    test::TempDir dir_;
    fs::path savedTmp_;
    // Members are destroyed in reverse order, so the store goes before the temporary directory
    // does.
    ImageStore store_;
};

TEST_F(ImageStoreTest, TheSamePictureTwiceIsStoredOnce) {
    const fs::path sun = writePicture(dir_ / "lib", "sun.png", 1);
    // The second load finds the existing entry and returns id 0 again without copying.
    EXPECT_EQ(store_.loadImage(sun), 0);
    EXPECT_EQ(store_.loadImage(sun), 0);
    EXPECT_EQ(store_.getEntries().size(), 1u);
    EXPECT_EQ(fileCount(ImageStore::imagesFolder()), 1u);
    EXPECT_TRUE(fs::exists(ImageStore::imagesFolder() / "sun.png"));
    // A path in another folder with the same file name still finds id 0, while an unknown name
    // gives -1.
    EXPECT_EQ(store_.findByPath(dir_ / "elsewhere" / "sun.png"), 0);
    EXPECT_EQ(store_.findByPath("moon.png"), -1);
    EXPECT_EQ(store_.getSurface(0)->width(), 8);
}

TEST_F(ImageStoreTest, DifferentPicturesOfOneNameGetNumberedFiles) {
    for (int i = 0; i < 3; ++i) {
        // Seeds 1, 11 and 21 give three different pictures, each in its own folder but all named
        // sun.png.
        const fs::path file = writePicture(dir_ / ("lib" + std::to_string(i)), "sun.png", 10 * i + 1);
        EXPECT_EQ(store_.loadImage(file), i);
    }
    EXPECT_EQ(store_.getPath(0), "sun.png");
    EXPECT_EQ(store_.getPath(1), "sun - 01.png");
    EXPECT_EQ(store_.getPath(2), "sun - 02.png");
    // The second picture again finds its own numbered file.
    EXPECT_EQ(store_.loadImage(dir_ / "lib1" / "sun.png"), 1);
    // Reloading added no file, so three ids still mean three copies.
    EXPECT_EQ(fileCount(ImageStore::imagesFolder()), 3u);
}

TEST_F(ImageStoreTest, IdsFillTheLowestGap) {
    for (int i = 0; i < 4; ++i)
        store_.loadImage(writePicture(dir_ / "lib", "p" + std::to_string(i) + ".png", i));
    auto& entries = store_.getEntries();
    // The entry is erased behind the store's back to free id 2. The next load taking 2 shows that
    // ids come from the entries present and not from a counter.
    entries.erase(entries.begin() + 2);  // ids 0, 1 and 3 remain
    EXPECT_EQ(store_.loadImage(writePicture(dir_ / "lib", "q.png", 50)), 2);
    // With ids 0 to 3 taken again, the next free id is 4.
    EXPECT_EQ(store_.loadImage(writePicture(dir_ / "lib", "r.png", 60)), 4);
    // Ids the entries do not hold throw std::out_of_range, both above the range and below zero.
    EXPECT_THROW(store_.getPath(9), std::out_of_range);
    EXPECT_THROW(store_.getTexture(-1), std::out_of_range);
    store_.clear();
    // After clear(), numbering starts again at 0.
    EXPECT_EQ(store_.loadImage(writePicture(dir_ / "lib", "s.png", 70)), 0);
}

TEST_F(ImageStoreTest, NonAsciiNamesAreReplaced) {
    // Each of the name's two non-ASCII bytes becomes one underscore in the stored name.
    const fs::path file = writePicture(dir_ / "lib", "s\xc3\xb6nne.png", 3);
    const int32_t id = store_.loadImage(file);
    EXPECT_EQ(store_.getPath(id), "s__nne.png");
    EXPECT_TRUE(fs::exists(ImageStore::imagesFolder() / "s__nne.png"));
}

TEST_F(ImageStoreTest, ImagesOfAnOpenedProjectAreTakenInPlace) {
    const fs::path folder = ImageStore::imagesFolder();
    // Files that already lie in imagesFolder() are registered under their own path and not copied,
    // so the folder still holds two files.
    writePicture(folder, "a.png", 1);
    writePicture(folder, "b.png", 2);
    EXPECT_EQ(store_.loadImage(folder / "a.png"), 0);
    EXPECT_EQ(store_.loadImage(folder / "b.png"), 1);
    EXPECT_EQ(fileCount(folder), 2u);
    EXPECT_EQ(store_.getEntries()[1].path, folder / "b.png");
}

// A leftover file of another picture (the store was cleared by a new project, the files stay) must
// not stand in for a new picture of the same name, or the project would save the wrong picture.
TEST_F(ImageStoreTest, LeftoverFileOfAnotherPictureIsNotTaken) {
    // clear() empties the entries but leaves the seed-1 sun.png in the images folder.
    store_.loadImage(writePicture(dir_ / "old", "sun.png", 1));
    store_.clear();
    const int32_t id = store_.loadImage(writePicture(dir_ / "new", "sun.png", 99));
    // The differing picture gets the first numbered name instead of reusing the leftover sun.png.
    EXPECT_EQ(store_.getPath(id), "sun - 01.png");
    const kit::Surface stored = kit::loadImage(ImageStore::imagesFolder() / "sun - 01.png");
    EXPECT_EQ(stored, kit::loadImage(dir_ / "new" / "sun.png"));
}

TEST_F(ImageStoreTest, AlphaIsPremultipliedAndFailuresAddNothing) {
    const int32_t id = store_.loadImage(writePicture(dir_ / "lib", "glass.png", 0, true));
    // (x * 30, y * 40, 0) at alpha 128: (60, 80) becomes (30, 40).
    const kit::Surface::Pixel p = store_.getSurface(id)->pixel(2, 2);
    // The expected values use integer division, 60 * 128 / 255 = 30 and 80 * 128 / 255 = 40, so
    // they assume the store truncates. The alpha channel keeps 128.
    EXPECT_EQ(p[0], 60 * 128 / 255);
    EXPECT_EQ(p[1], 80 * 128 / 255);
    EXPECT_EQ(p[3], 128);

    kit::writeFile(dir_ / "lib" / "broken.png", "not a picture");
    // A file that is not a picture and a file that does not exist both throw kit::ImageError.
    // Neither adds an entry, so the count stays at 1.
    EXPECT_THROW(store_.loadImage(dir_ / "lib" / "broken.png"), kit::ImageError);
    EXPECT_THROW(store_.loadImage(dir_ / "lib" / "missing.png"), kit::ImageError);
    EXPECT_EQ(store_.getEntries().size(), 1u);
}

// A 1 x 1 GIF of one colour (the kit writes no GIF).
void writeGif(const fs::path& file, uint8_t red) {
    const std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 1, 0,   1, 0, 0x80, 0,
                                        0,   red, 0,   0,   0,   0,   0, ',', 0, 0, 0,    0,
                                        1,   0,   1,   0,   0,   2,   2, 'D', 1, 0, ';'};
    // The bytes are passed with their exact length, so the zero bytes inside are written as well.
    kit::writeFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The store reads a picture once: its copy is written from the very bytes it decoded, so a file that
// another program rewrites between the decode and the copy changes neither what the store shows nor
// the file a save packs. Every format the store takes.
TEST_F(ImageStoreTest, TheCopyKeptIsThePictureDecodedWhateverItsFileBecomes) {
    // All formats share one store, so the ids keep growing. The file names differ only by
    // extension.
    for (const std::string ext : {"png", "jpg", "bmp", "tga", "gif"}) {
        SCOPED_TRACE(ext);
        const fs::path file = dir_ / "lib" / ("sun." + ext);
        const auto writeShade = [&](int seed) {
            if (ext == "gif")
                writeGif(file, static_cast<uint8_t>(seed * 100));
            else
                writePicture(file.parent_path(), file.filename().string(), seed);
        };
        writeShade(1);
        // The raw bytes and the decoded surface are taken before the store loads the file, as the
        // reference for what it must keep.
        const std::vector<uint8_t> bytes = kit::readImageFile(file);
        const kit::Surface decoded = kit::loadImage(file);
        int rewrites = 0;
        int32_t id = -1;
        {
            // The hook rewrites the file with seed 2 at the pause named "picture decoded" inside
            // loadImage. It is scoped to this block, so only this one load meets it.
            kit::PauseHook rewrite("picture decoded", [&] {
                writeShade(2);
                ++rewrites;
            });
            id = store_.loadImage(file);
        }
        // One run shows that the load reached the pause point exactly once.
        ASSERT_EQ(rewrites, 1);
        // Checks the setup itself: if seed 2 decoded to the same surface, the two checks below
        // would prove nothing.
        ASSERT_NE(kit::loadImage(file), decoded) << "the file now holds another picture";
        EXPECT_EQ(*store_.getSurface(id), decoded);
        // The stored copy holds the bytes the file had before the rewrite, not the bytes it holds
        // now.
        EXPECT_EQ(kit::readImageFile(ImageStore::imagesFolder() / store_.getPath(id)), bytes);
    }
}

TEST(ImageFingerprintTest, EqualPicturesMatchAndOneChangedPixelDoesNot) {
    kit::Surface base(4, 4, false);
    base.fill({10, 20, 30, 255});
    const ImageFingerprint f = ImageFingerprint::compute(base);
    // A copy of the surface gives an equal fingerprint, so the result depends on pixel content,
    // not on which object is passed.
    EXPECT_EQ(f, ImageFingerprint::compute(kit::Surface(base)));
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.height, 4);
    // 100 samples of 16 pixels reach every one of them.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            kit::Surface changed = base;
            // Each variant raises a single pixel's red from 10 to 11, the smallest change a
            // channel can take.
            changed.setPixel(x, y, {11, 20, 30, 255});
            EXPECT_NE(ImageFingerprint::compute(changed), f) << x << ", " << y;
        }
    }
    // An empty, default-constructed surface gives a default ImageFingerprint.
    EXPECT_EQ(ImageFingerprint::compute(kit::Surface()), ImageFingerprint{});
}

}  // namespace
}  // namespace bw
