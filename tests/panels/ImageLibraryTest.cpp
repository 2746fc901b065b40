// The image library: loading a folder on the loader thread (order, logs, interruption), imports
// (shrunk, copied, numbered, refused), the default library, dropping and deleting tiles, the size cap
// read from picture headers, and the import dialogs' cancel paths.

#include "PanelFixture.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Dialogs.h"
#include "kit/Events.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "model/ImgElement.h"
#include "model/KxSolidElement.h"
#include "panels/ImageHeader.h"
#include "panels/ImageLibrary.h"
#include "project/ZipWriter.h"
#include "support/TempDir.h"
#include "support/WidgetTestSupport.h"
#include "ui/ConfirmDialog.h"
#include "ui/Dialog.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "utils/ImageUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

namespace bw::test {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes so copies can be compared byte for byte; a file that cannot be
// opened yields an empty vector.
std::vector<uint8_t> bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes an opaque picture of the given size in one colour; the shade changes the first channel,
// so two pictures of the same size can still differ in their bytes.
void writePicture(const fs::path& p, int w, int h, uint8_t shade = 90) {
    kit::Surface s(w, h, false);
    s.fill({shade, 40, 200, 255});
    kit::writeImage(p, s);
}

// True when any captured log message contains the text, so a test can match the start of a message
// that goes on with a path or an error.
bool logged(const kit::log::MemorySink& sink, const std::string& text) {
    const auto m = sink.messages();
    return std::any_of(m.begin(), m.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

// Texts of the status messages still queued, in queue order; tests drain the queue first, so only
// the messages of the step under test remain.
std::vector<std::string> statusTexts() {
    std::vector<std::string> texts;
    for (const auto& m : globStatusMessageQueue.pending()) texts.push_back(m.whole());
    return texts;
}

// Tile labels in the order the library holds its tiles.
std::vector<std::string> labelsOf(const ImageLibrary& library) {
    std::vector<std::string> labels;
    for (const auto& t : library.getThumbnails()) labels.push_back(t->getLabel());
    return labels;
}

// Points the library, default library, temporary and import folders into a fresh temporary
// directory and restores them afterwards; log messages are also captured in a memory sink that
// tests can search.
struct ImageLibraryTest : PanelFixture {
    void SetUp() override {
        PanelFixture::SetUp();
        // Saved in this order; TearDown restores them by index, so the two must stay in step.
        saved = {globLibraryDir, globDefaultLibDir, globTmpDir, globImportImgDir};
        globTmpDir = tmp / "tmp";
        fs::create_directories(globTmpDir);
        globDefaultLibDir = tmp / "defaultLib";
        fs::create_directories(globDefaultLibDir);
        // The library starts on the default folder, which is empty unless a test fills it.
        globLibraryDir = globDefaultLibDir;
        globImportImgDir = tmp / "documents";
        globStatusMessageQueue.drain();
        sink = std::make_shared<kit::log::MemorySink>();
        kit::log::addSink(sink);
        settings = std::make_shared<Settings>();
    }
    void TearDown() override {
        // The library goes first, while the sink and the test's folders are still in place.
        library.reset();
        kit::log::removeSink(sink);
        // Clears the canned dialog answer so it cannot leak into a later test.
        kit::setDialogRunner(nullptr);
        globLibraryDir = saved[0];
        globDefaultLibDir = saved[1];
        globTmpDir = saved[2];
        globImportImgDir = saved[3];
        globStatusMessageQueue.drain();
        // Closes any confirm dialog a test left open.
        Dialog::clearStack();
        PanelFixture::TearDown();
    }

    std::shared_ptr<ImageLibrary> makeLibrary() {
        // Kept in the fixture so TearDown can release it before the globals are restored.
        library = std::make_shared<ImageLibrary>(&area, &area, list, settings);
        library->show();
        return library;
    }
    // Loads the folder and waits for the loader; the next update hands the tiles over.
    void loadAndWait(const fs::path& folder) {
        library->loadImageLibrary(folder);
        // Without the wait, the update could run before the loader ends and hand over no tiles.
        library->waitForLoader();
        library->update();
    }
    fs::path folder(const std::string& name) {
        // Creates the folder under the temporary directory if needed and returns its path.
        fs::create_directories(tmp / name);
        return tmp / name;
    }
    // One update, then the dialog's answer as the next frame hands it over.
    void updateAndAnswer() {
        library->update();
        kit::pollDialog();
    }
    // The dialog program answers with the path (an empty answer: cancelled).
    void answerDialogs(const std::string& answer) {
        // Every dialog run gets the same answer: a non-empty path exits with 0 and prints the path
        // on standard output, while an empty answer exits with 1.
        kit::setDialogRunner([answer](const std::vector<std::string>&) {
            kit::process::Output out;
            out.started = true;
            out.exitCode = answer.empty() ? 1 : 0;
            out.out = answer + "\n";
            return out;
        });
    }

    TempDir tmp;
    std::vector<fs::path> saved;
    std::shared_ptr<kit::log::MemorySink> sink;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<ImageLibrary> library;
};

// Five files, three of them pictures: the log counts all five but only pictures get tiles, and the
// tiles sort by name ignoring case, so B.png falls between a.png and c.jpg.
TEST_F(ImageLibraryTest, LoadsTheImagesOfAFolderInCaseInsensitiveNameOrder) {
    const fs::path lib = folder("lib");
    writePicture(lib / "c.jpg", 30, 20);
    writePicture(lib / "B.png", 40, 10);
    writePicture(lib / "a.png", 10, 300);
    std::ofstream(lib / "notes.txt") << "x";
    std::ofstream(lib / "data.bin") << "y";
    // A weak pointer lets the listener do nothing once this vector is released.
    auto tabs = std::make_shared<std::vector<int32_t>>();
    libraryTabListeners.add([weak = std::weak_ptr(tabs)](int32_t tab) {
        if (auto t = weak.lock()) t->push_back(tab);
    });

    makeLibrary();
    loadAndWait(lib);

    EXPECT_TRUE(logged(*sink, "Number of files:  5, images: 3"));
    EXPECT_TRUE(logged(*sink, "Library loading thread fnished. 3 images loaded."));
    EXPECT_EQ(labelsOf(*library), (std::vector<std::string>{"a.png", "B.png", "c.jpg"}));
    EXPECT_FALSE(library->isLoading());
    // A successful load makes the folder the current library and adds it to the recent folders.
    EXPECT_EQ(globLibraryDir, lib);
    const auto& recent = settings->getRecentLibraryDirs();
    EXPECT_NE(std::find(recent.begin(), recent.end(), lib), recent.end());
    // The last tab announced by the load is 0.
    EXPECT_EQ(tabs->back(), 0);
    EXPECT_NE(std::find(statusTexts().begin(), statusTexts().end(), "Image library opened"),
              statusTexts().end());

    // A tile keeps the 200-pixel preview and the picture's size, not the picture.
    const auto* tall = dynamic_cast<const ImgThumbnail*>(library->getThumbnails()[0].get());
    ASSERT_NE(tall, nullptr);
    // The 10 by 300 picture keeps its full size as data while its preview is 200 high.
    EXPECT_EQ(tall->getImageSize(), (kit::ivec2{10, 300}));
    EXPECT_EQ(tall->getPreviewSurface()->height(), 200);
    const auto* wide = dynamic_cast<const ImgThumbnail*>(library->getThumbnails()[1].get());
    EXPECT_EQ(wide->getDragRect().width(), 320);  // 4:1 at 80 high
    EXPECT_EQ(wide->getDragArea().x2, 800);
}

// A tile's preview is made while its picture is decoded, so that a large photo never exists in memory
// whole; it keeps the size and, to within a level, the pixels of the preview made from the whole
// picture, alpha premultiplied. The picture has hard edges everywhere, where any difference shows.
TEST_F(ImageLibraryTest, APreviewMadeWhileDecodingIsThePreviewOfTheWholePicture) {
    const fs::path lib = folder("lib");
    // 1603 by 1201 with alpha: neither side divides evenly by the shrink to the preview height,
    // and the columns from 800 on are translucent.
    kit::Surface photo(1603, 1201, true);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y,
                           {uint8_t(x * 255 / 1603 ^ (y % 7) * 3), uint8_t(y * 255 / 1201),
                            uint8_t((x / 9 ^ y / 9) * 5), uint8_t(x < 800 ? 255 : 120 + (y % 5) * 20)});
    kit::writeImage(lib / "a.png", photo);
    // The same picture saved a second time as JPEG, so both decoders are checked.
    kit::writeImage(lib / "b.jpg", photo, 0.9f);
    makeLibrary();
    loadAndWait(lib);
    ASSERT_EQ(library->getThumbnails().size(), 2u);
    for (const auto& t : library->getThumbnails()) {
        const auto* tile = dynamic_cast<const ImgThumbnail*>(t.get());
        SCOPED_TRACE(tile->getLabel());
        // The reference preview is made from the whole decoded picture, with the same preview
        // height and width cap.
        const kit::SurfaceRef expected =
            utils::resizeImage(tile->loadFullSurface(kit::readImageFile(tile->getPath())),
                               ImgThumbnail::PREVIEW_HEIGHT, globMaxImageWidth);
        const kit::Surface& preview = *tile->getPreviewSurface();
        EXPECT_EQ(tile->getImageSize(), (kit::ivec2{1603, 1201}));
        ASSERT_EQ(preview.size(), expected->size());
        ASSERT_EQ(preview.hasAlpha(), expected->hasAlpha());
        // Largest difference over every channel of every pixel; a limit of 1 leaves room for
        // rounding between the two paths.
        int worst = 0;
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x)
                for (int c = 0; c < preview.channels(); ++c)
                    worst = std::max(worst, std::abs(preview.pixel(x, y)[c] - expected->pixel(x, y)[c]));
        EXPECT_LE(worst, 1);
    }
}

// Neither a missing path nor a plain file replaces the shown library or the current folder, and
// each case is logged.
TEST_F(ImageLibraryTest, MissingPathsAndFilesLeaveTheShownLibrary) {
    const fs::path lib = folder("lib");
    writePicture(lib / "a.png", 8, 8);
    makeLibrary();
    loadAndWait(lib);
    std::ofstream(tmp / "plain.txt") << "x";

    library->loadImageLibrary(tmp / "nowhere");
    library->loadImageLibrary(tmp / "plain.txt");
    library->update();

    EXPECT_TRUE(logged(*sink, "The library does not exist: " + (tmp / "nowhere").string()));
    EXPECT_TRUE(logged(*sink, "Path isn't directory"));
    EXPECT_EQ(labelsOf(*library), (std::vector<std::string>{"a.png"}));
    EXPECT_EQ(globLibraryDir, lib);
}

TEST_F(ImageLibraryTest, OpeningAnotherFolderStopsTheLoaderBeforeItsNextImage) {
    const fs::path big = folder("big");
    for (int i = 0; i < 6; ++i) writePicture(big / ("big" + std::to_string(i) + ".png"), 4, 4);
    const fs::path small = folder("small");
    writePicture(small / "s.png", 4, 4);
    makeLibrary();
    // Hold the loader after two pictures until the stop is asked for.
    std::promise<void> heldAtTwo;
    // The hook runs on the loader thread before each picture. At the third it signals the test and
    // blocks until a stop is requested, so the interruption always lands after exactly 2 pictures.
    library->beforeEachImage = [this, &heldAtTwo](int loaded) {
        if (loaded != 2) return;
        heldAtTwo.set_value();
        library->stopRequested().wait(false);
    };
    library->loadImageLibrary(big);
    heldAtTwo.get_future().wait();
    library->loadImageLibrary(small);  // joins the first loader
    library->waitForLoader();
    library->update();

    EXPECT_TRUE(logged(*sink, "Library loading thread interrupted after 2 images have been loaded."));
    EXPECT_EQ(labelsOf(*library), (std::vector<std::string>{"s.png"}));
}

// tall.png is shrunk from 1200 to 1000 high, keeping its 5:4 ratio, to 1250 by 1000. The 1000-high
// photo.png is copied byte for byte, and because its name is already taken in the library, the
// copy gets the suffix " - 01".
TEST_F(ImageLibraryTest, ImportShrinksTallPicturesCopiesOthersAndNumbersCollisions) {
    const fs::path lib = folder("lib");
    const fs::path src = folder("src");
    writePicture(src / "tall.png", 1500, 1200);
    writePicture(src / "photo.png", 20, 1000, 10);
    writePicture(lib / "photo.png", 5, 5);
    makeLibrary();
    loadAndWait(lib);

    ASSERT_TRUE(library->importImageToLibrary(src / "tall.png"));
    ASSERT_TRUE(library->importImageToLibrary(src / "photo.png"));

    EXPECT_EQ(readImageHeaderSize(lib / "tall.png"), (kit::ivec2{1250, 1000}));
    EXPECT_EQ(bytesOf(lib / "photo - 01.png"), bytesOf(src / "photo.png"));
    EXPECT_EQ(bytesOf(lib / "photo.png").size(), bytesOf(lib / "photo.png").size());
    // Imported tiles are appended after the loaded ones, not sorted in.
    EXPECT_EQ(labelsOf(*library), (std::vector<std::string>{"photo.png", "tall.png", "photo - 01.png"}));
    // The import folder follows the source folder of the last import.
    EXPECT_EQ(globImportImgDir, src);
    EXPECT_EQ(statusTexts().back(), "Image imported.");
}

// photo.png and photo - 01 to photo - 99 all exist, so no numbered name is free; the directory
// still holds those 100 files, and the last one is still the 4-byte "keep".
TEST_F(ImageLibraryTest, ImportWithoutAFreeNameIsRefusedAndOverwritesNothing) {
    const fs::path lib = folder("lib");
    const fs::path src = folder("src");
    writePicture(src / "photo.png", 4, 4);
    std::ofstream(lib / "photo.png") << "keep";
    for (int i = 1; i <= 99; ++i)
        std::ofstream(lib / ("photo - " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png"))
            << "keep";
    // Imports go to the current library folder, set here without a load.
    globLibraryDir = lib;
    makeLibrary();

    EXPECT_FALSE(library->importImageToLibrary(src / "photo.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(lib), fs::directory_iterator()), 100);
    EXPECT_EQ(bytesOf(lib / "photo - 99.png").size(), 4u);
    EXPECT_EQ(statusTexts().back(), "No free name for photo.png");
}

TEST_F(ImageLibraryTest, PicturesOverTheSizeCapAreRefusedFromTheirHeader) {
    const fs::path lib = folder("lib");
    // Only a header: a decoder would fail on the missing data, the cap must refuse it first.
    const std::vector<uint8_t> header = {0x89, 'P', 'N',  'G',  '\r', '\n', 0x1A, '\n', 0,    0,
                                         0,    13,  'I',  'H',  'D',  'R',  0,    0,    0x4E, 0x20,
                                         0,    0,   0x4E, 0x20, 8,    2,    0,    0,    0};
    // Written in binary so the header bytes land unchanged.
    std::ofstream(lib / "huge.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()), header.size());
    writePicture(lib / "ok.png", 4, 4);
    makeLibrary();
    loadAndWait(lib);

    EXPECT_EQ(labelsOf(*library), (std::vector<std::string>{"ok.png"}));
    EXPECT_TRUE(logged(*sink, "picture too large: 20000 x 20000"));
    EXPECT_TRUE(logged(*sink, "Library loading thread fnished. 1 images loaded."));
    // Importing the same file is refused by the same cap, read from the header.
    EXPECT_FALSE(library->importImageToLibrary(lib / "huge.png"));
}

// Width and height differ in each case, so a swap would show; a file of junk and a missing file
// give no size.
TEST_F(ImageLibraryTest, HeaderSizesOfEveryKnownFormat) {
    struct Case {
        std::string name;
        kit::ivec2 size;
    };
    for (const Case& c :
         {Case{"a.png", {31, 17}}, Case{"b.jpg", {40, 12}}, Case{"c.bmp", {9, 21}}, Case{"d.tga", {13, 7}}}) {
        writePicture(tmp / c.name, c.size.x, c.size.y);
        EXPECT_EQ(readImageHeaderSize(tmp / c.name), c.size) << c.name;
    }
    std::ofstream(tmp / "junk.png") << "not a picture at all";
    EXPECT_FALSE(readImageHeaderSize(tmp / "junk.png"));
    EXPECT_FALSE(readImageHeaderSize(tmp / "missing.png"));
}

TEST_F(ImageLibraryTest, CancelledDialogsImportNothingAndKeepTheImportFolder) {
    const fs::path lib = folder("lib");
    makeLibrary();
    loadAndWait(lib);
    globStatusMessageQueue.drain();
    answerDialogs("");

    pushAction(ACTION_IMPORT_IMAGE);
    pushAction(ACTION_IMPORT_IMAGE_FOLDER);
    updateAndAnswer();

    // Still the folder SetUp set, because a cancelled dialog records no folder.
    EXPECT_EQ(globImportImgDir, tmp / "documents");
    EXPECT_TRUE(statusTexts().empty());
    EXPECT_TRUE(library->getThumbnails().empty());
}

TEST_F(ImageLibraryTest, ImportsSayWhatTheyDid) {
    const fs::path lib = folder("lib");
    const fs::path src = folder("src");
    writePicture(src / "one.png", 4, 4);
    writePicture(src / "two.png", 4, 4);
    std::ofstream(src / "readme.txt") << "x";
    fs::create_directories(src / "sub");
    writePicture(src / "sub" / "deep.png", 4, 4);
    const fs::path broken = folder("broken");
    std::ofstream(broken / "bad.png") << "x";
    makeLibrary();
    loadAndWait(lib);
    globStatusMessageQueue.drain();

    // A picture that does not decode is named; the folder's closing message follows all the same.
    answerDialogs(broken.string());
    pushAction(ACTION_IMPORT_IMAGE_FOLDER);
    updateAndAnswer();
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{"Not a picture: bad.png", "Images from folder imported."}));
    EXPECT_TRUE(logged(*sink, "Failed to import image:"));

    // One "Image imported." per picture, then the folder's message; the text file and the subfolder
    // are passed over without a word.
    globStatusMessageQueue.drain();
    answerDialogs(src.string());
    pushAction(ACTION_IMPORT_IMAGE_FOLDER);
    updateAndAnswer();
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{"Image imported.", "Image imported.",
                                                       "Images from folder imported."}));
    EXPECT_TRUE(fs::exists(lib / "one.png"));
    EXPECT_FALSE(fs::exists(lib / "deep.png"));

    // A single file that is not a picture is refused aloud.
    globStatusMessageQueue.drain();
    answerDialogs((broken / "bad.png").string());
    pushAction(ACTION_IMPORT_IMAGE);
    updateAndAnswer();
    EXPECT_EQ(statusTexts(), std::vector<std::string>{"Not a picture: bad.png"});
    EXPECT_FALSE(fs::exists(lib / "bad.png"));
}

// A picture the user picks or drops may be a named pipe nobody writes to, or a folder with a picture's
// name; reading a pipe would block for ever. Either is refused at once, as a file that is no picture is,
// and the library stays as it was.
TEST_F(ImageLibraryTest, APictureThatIsNoRegularFileIsRefusedAtOnce) {
    const fs::path lib = folder("lib");
    const fs::path src = folder("src");
    writePicture(lib / "a.png", 8, 8);
    ASSERT_EQ(mkfifo((src / "pipe.png").c_str(), 0600), 0);
    fs::create_directories(src / "folder.jpg");
    makeLibrary();
    loadAndWait(lib);
    for (const char* name : {"pipe.png", "folder.jpg"}) {
        // Each file is tried both ways: a direct import, as a drop does, and the import action
        // answered by the dialog stub.
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(name) + (dropped ? " dropped" : " chosen"));
            globStatusMessageQueue.drain();
            if (dropped) {
                EXPECT_FALSE(library->importImageToLibrary(src / name));
            } else {
                answerDialogs((src / name).string());
                pushAction(ACTION_IMPORT_IMAGE);
                updateAndAnswer();
            }
            EXPECT_EQ(statusTexts(), std::vector<std::string>{"Not a picture: " + std::string(name)});
            EXPECT_FALSE(fs::exists(lib / name));
            EXPECT_EQ(labelsOf(*library), (std::vector<std::string>{"a.png"}));
            // The header reader gives no size for either, so it must not block on the pipe.
            EXPECT_EQ(readImageHeaderSize(src / name), std::nullopt);
        }
    }
}

// Runs with the default library folder removed and the resources variable pointed at a fresh
// folder where writeArchive can place defaultLib.zip; the variable is restored afterwards.
struct DefaultLibraryTest : ImageLibraryTest {
    void SetUp() override {
        ImageLibraryTest::SetUp();
        fs::remove_all(globDefaultLibDir);
        const char* old = std::getenv("BW_RESOURCES");
        // An unset variable is saved as empty, and TearDown unsets it again.
        oldResources = old ? old : "";
        fs::create_directories(tmp / "resources");
        setenv("BW_RESOURCES", (tmp / "resources").c_str(), 1);
    }
    void TearDown() override {
        if (oldResources.empty())
            unsetenv("BW_RESOURCES");
        else
            setenv("BW_RESOURCES", oldResources.c_str(), 1);
        ImageLibraryTest::TearDown();
    }
    // Writes defaultLib.zip into the test's resources folder, one entry per name holding the given
    // file's bytes; a name may include a folder.
    void writeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
        ZipWriter zip;
        ASSERT_TRUE(zip.open(tmp / "resources" / "defaultLib.zip"));
        for (const auto& [name, file] : entries) {
            ASSERT_TRUE(zip.openEntry(name));
            std::ifstream in(file, std::ios::binary);
            zip.writeEntry(in);
        }
        zip.close();
    }
    std::string oldResources;
};

TEST_F(DefaultLibraryTest, AMissingDefaultLibraryIsUnpackedFlatFromTheArchive) {
    writePicture(tmp / "sun.png", 6, 6);
    writePicture(tmp / "moon.png", 6, 6);
    writeArchive({{"sun.png", (tmp / "sun.png").string()},
                  {"nested/moon.png", (tmp / "moon.png").string()},
                  {"moon.png", (tmp / "moon.png").string()}});
    makeLibrary();
    // Creating the library already starts loading the default folder, so the test only waits for
    // it.
    library->waitForLoader();
    library->update();

    EXPECT_EQ(bytesOf(globDefaultLibDir / "sun.png"), bytesOf(tmp / "sun.png"));
    EXPECT_FALSE(fs::exists(globDefaultLibDir / "nested"));
    EXPECT_EQ(labelsOf(*library), (std::vector<std::string>{"moon.png", "sun.png"}));
}

// The folder exists but is empty, and the archive is not unpacked into it; the archive is only
// used when the folder is missing.
TEST_F(DefaultLibraryTest, AnExistingEmptyDefaultLibraryStaysEmpty) {
    writePicture(tmp / "sun.png", 6, 6);
    writeArchive({{"sun.png", (tmp / "sun.png").string()}});
    fs::create_directories(globDefaultLibDir);
    makeLibrary();
    library->waitForLoader();
    library->update();

    EXPECT_TRUE(fs::is_empty(globDefaultLibDir));
    EXPECT_TRUE(library->getThumbnails().empty());
    EXPECT_FALSE(library->loading);  // the empty-library hint shows
}

// Restores the real resources so the program's own archive is used; it unpacks to 6 pictures that
// load without any failure logged.
TEST_F(DefaultLibraryTest, TheProgramsOwnArchiveHoldsPicturesThatLoad) {
    if (oldResources.empty())
        unsetenv("BW_RESOURCES");
    else
        setenv("BW_RESOURCES", oldResources.c_str(), 1);
    makeLibrary();
    library->waitForLoader();
    library->update();
    EXPECT_EQ(library->getThumbnails().size(), 6u);
    EXPECT_FALSE(logged(*sink, "Failed"));
}

// With no archive, the failure is logged, the folder is still created, and the load finds 0
// pictures.
TEST_F(DefaultLibraryTest, AMissingArchiveIsLoggedAndTheLoadGoesOn) {
    makeLibrary();
    library->waitForLoader();
    EXPECT_TRUE(logged(*sink, "Failed to create defaultLib.zip"));
    EXPECT_TRUE(fs::is_directory(globDefaultLibDir));
    EXPECT_TRUE(logged(*sink, "Library loading thread fnished. 0 images loaded."));
}

TEST_F(ImageLibraryTest, DeleteAsksFirstAndDropsTheTileOnlyWhenConfirmed) {
    const fs::path lib = folder("lib");
    writePicture(lib / "a.png", 4, 4);
    writePicture(lib / "b.png", 4, 4);
    makeLibrary();
    loadAndWait(lib);
    auto tile = std::dynamic_pointer_cast<ImgThumbnail>(library->getThumbnails()[0]);

    // Asking to delete opens a confirm dialog; Escape declines it, so the file and both tiles
    // stay.
    ASSERT_NE(tile->confirmDelete(), nullptr);
    kit::KeyEvent escape(kit::key::Escape, 27, 0);
    Dialog::keyDownAll(Dialog::getStack(), escape);
    library->update();
    EXPECT_TRUE(fs::exists(lib / "a.png"));
    EXPECT_EQ(library->getThumbnails().size(), 2u);

    tile->confirmDelete();
    kit::KeyEvent enter(kit::key::Return, '\r', 0);
    // Enter confirms: the file is deleted, and its tile is gone after the next update.
    Dialog::keyDownAll(Dialog::getStack(), enter);
    library->update();
    EXPECT_FALSE(fs::exists(lib / "a.png"));
    EXPECT_EQ(labelsOf(*library), (std::vector<std::string>{"b.png"}));
}

// A right press opens the tile's menu; "Replace selected" puts the picture in place of the selected
// elements through the track list.
TEST_F(ImageLibraryTest, TheMenusReplaceSelectedPutsThePictureInPlaceOfTheSelection) {
    const fs::path lib = folder("lib");
    writePicture(lib / "a.png", 40, 20);
    makeLibrary();
    loadAndWait(lib);
    library->layout();
    auto solid = put(std::make_shared<KxSolidElement>(), 1000, 3000, true);
    auto tile = library->getThumbnails().front();
    // A point 40 in from the picture's upper left corner, inside the tile.
    const kit::vec2 centre = tile->pictureRect().upperLeft() + kit::vec2{40, 40};

    kit::MouseEvent right = mouseAt(centre.x, centre.y, kit::mod::Right);
    library->mouseDown(right);
    const auto menu = Menu::getOpenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getItems().size(), 2u);
    EXPECT_EQ(menu->getItems()[0]->getText(), "Delete image");
    EXPECT_EQ(menu->getItems()[1]->getText(), "Replace selected");
    // A right press opens the menu without leaving the tile pressed.
    EXPECT_FALSE(tile->isPressed());
    menu->getItems()[1]->activate();
    Menu::closeOpenMenu();

    // The solid was the only element and is replaced; the one image element keeps its start and
    // end times.
    const auto elements = track->getElements();
    ASSERT_EQ(elements.size(), 1u);
    const auto image = std::dynamic_pointer_cast<ImgElement>(elements.front());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->startTime, 1000);
    EXPECT_EQ(image->endTime, 3000);
    // The image store records the picture by its file name.
    EXPECT_EQ(list->getImageStore().getPath(image->getImageId()), "a.png");
}

TEST_F(ImageLibraryTest, ATileMakesAnElementFromTheFullPictureMarkedForThePanelDefaults) {
    const fs::path lib = folder("lib");
    writePicture(lib / "wide.png", 640, 400);
    makeLibrary();
    loadAndWait(lib);
    auto tile = library->getThumbnails().front();

    // The element holds the picture at full size, 640 by 400, not the 200-high preview.
    const auto element = std::dynamic_pointer_cast<ImgElement>(tile->createElement(list->getImageStore()));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getImageSurface()->size(), (kit::ivec2{640, 400}));
    EXPECT_EQ(list->getImageStore().getPath(element->getImageId()), "wide.png");
    // The marker is taken once: a second call for the same element returns false.
    EXPECT_TRUE(ImgThumbnail::takeNewFromLibrary(element.get()));
    EXPECT_FALSE(ImgThumbnail::takeNewFromLibrary(element.get()));

    // The file gone: no element, logged.
    fs::remove(lib / "wide.png");
    EXPECT_EQ(tile->createElement(list->getImageStore()), nullptr);
    EXPECT_TRUE(logged(*sink, "Failed to load image:"));
}

// A picture the library takes is read once: the library's copy of an import, and the project's copy of
// a tile's picture, are written from the very bytes decoded, whatever another program writes into the
// file between the decode and the copy.
TEST_F(ImageLibraryTest, CopiesAreThePicturesDecodedWhateverTheirFilesBecome) {
    const fs::path lib = folder("lib");
    const fs::path src = folder("src");
    writePicture(src / "photo.png", 20, 30, 10);
    const std::vector<uint8_t> photo = bytesOf(src / "photo.png");
    makeLibrary();
    loadAndWait(lib);
    {
        // The hook fires after the decode; rewriting the source file then must not change the
        // library's copy.
        kit::PauseHook rewrite("picture decoded", [&] { writePicture(src / "photo.png", 20, 30, 200); });
        ASSERT_TRUE(library->importImageToLibrary(src / "photo.png"));
    }
    ASSERT_NE(bytesOf(src / "photo.png"), photo) << "the file holds another picture";
    EXPECT_EQ(bytesOf(lib / "photo.png"), photo);

    const auto tile = library->getThumbnails().back();
    std::shared_ptr<ImgElement> element;
    {
        // The same for a tile: the library file is rewritten after the decode, yet the element's
        // picture and the project's copy in the images folder must both match the original bytes.
        kit::PauseHook rewrite("picture decoded", [&] { writePicture(lib / "photo.png", 20, 30, 250); });
        element = std::dynamic_pointer_cast<ImgElement>(tile->createElement(list->getImageStore()));
    }
    ASSERT_NE(element, nullptr);
    ASSERT_NE(bytesOf(lib / "photo.png"), photo);
    EXPECT_EQ(*element->getImageSurface(), kit::loadImage(photo));
    EXPECT_EQ(bytesOf(ImageStore::imagesFolder() / list->getImageStore().getPath(element->getImageId())),
              photo);
}

}  // namespace
}  // namespace bw::test
