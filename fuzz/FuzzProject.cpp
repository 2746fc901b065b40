// The project document: any document in an archive (beside one picture) opens or is refused, both as
// a whole project and as an import, and the model it leaves is saved as a document that parses again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "core/ActionQueue.h"
#include "core/ColorHistory.h"
#include "core/Constants.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Errors.h"
#include "kit/Image.h"
#include "kit/Json.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "project/ProjectMusic.h"
#include "project/ProjectTree.h"
#include "project/UserQuestion.h"
#include "project/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

// A music source with nothing to play: loading and opening do nothing, it never reports a load in
// progress, and waiting for or abandoning loads returns at once.
class NoMusic : public bw::ProjectMusic {
public:
    void loadMusic(const fs::path&, bool) override {}
    void openMusic(const fs::path&) override {}
    void keepMusicFile(const fs::path&) override {}
    bool isLoading() const override { return false; }
    fs::path musicPath() const override { return {}; }
    // The current state is all empty or zero, with no music identity.
    Current current() const override { return {{}, 0, bw::MusicIdentity::none(), 0}; }
    void joinLoads() override {}
    void abandonLoads() override {}
};

// Built once through the static in the target: a track list, a history set up on that list,
// preview settings, a tree over all three with the silent music source, and a 3 by 2 picture.
struct World {
    kit::Rect area{0, 0, 1000, 600};
    kit::Rect viewport{0, 0, 1000, 600};
    std::shared_ptr<bw::TrackList> trackList = std::make_shared<bw::TrackList>();
    // The history is set up on the same track list the tree edits, so both see one model.
    std::shared_ptr<bw::History> history = std::make_shared<bw::History>();
    std::shared_ptr<bw::PreviewSettings> preview = std::make_shared<bw::PreviewSettings>();
    std::unique_ptr<bw::ProjectTree> tree;
    fs::path picture;
    fs::path archive;

    World() {
        bw::fuzz::quietLogs();
        const fs::path root = bw::fuzz::scratchFolder();
        bw::globTmpDir = root / "tmp";
        bw::globAppDataDir = root / "appdata";
        fs::create_directories(bw::globTmpDir / "images");
        fs::create_directories(bw::globAppDataDir);
        trackList->setup(&area, &viewport);
        history->setup(trackList);
        tree = std::make_unique<bw::ProjectTree>(trackList, std::make_shared<NoMusic>(), preview, history);
        // Questions are dismissed: nothing that depends on an answer runs.
        bw::setQuestionHandler([](const bw::Question&, const bw::AnswerCallback&) {});
        picture = root / "a.png";
        kit::Surface surface(3, 2, false);
        surface.fill({200, 30, 90, 255});
        kit::writeImage(picture, surface);
        // Rewritten by pack for each input and opened from here.
        archive = root / "input.bwp";
    }

    // Builds a fresh archive holding the input under the project document's name and the picture
    // under images/a.png, so a document may refer to a picture that exists; failing to create the
    // archive or add an entry aborts the run.
    void pack(std::string_view document) {
        bw::ZipWriter zip;
        bw::fuzz::require(zip.open(archive), "cannot create the archive");
        bw::fuzz::require(zip.openEntry(bw::PROJECT_JSON_NAME), "cannot add the document");
        // The stream needs a string of its own, so the view's bytes are copied into one.
        std::istringstream doc{std::string(document)};
        zip.writeEntry(doc);
        bw::fuzz::require(zip.openEntry("images/a.png"), "cannot add the picture");
        std::ifstream png(picture, std::ios::binary);
        zip.writeEntry(png);
        zip.close();
    }

    // Run before each open and once after the last, so each open starts from an empty model, with
    // no markers, queued actions or status messages.
    void reset() {
        trackList->reset();
        bw::globMarkers.clear();
        while (!bw::globActionQueue.empty()) bw::takeAction(bw::globActionQueue.ids().front());
        bw::globStatusMessageQueue.drain();
    }
};

// NaN and the infinities fail the finiteness test, so they count as out of range; 0 and 1
// themselves pass.
bool channelOk(float c) {
    return std::isfinite(c) && c >= 0 && c <= 1;
}

// Writes the project data the tree now holds through toJson, reads that text back, and checks
// every colour in the colour history.
void checkModel(World& world) {
    const std::string document = bw::ProjectTree::toJson(world.tree->getProjectData()).write();
    try {
        (void)kit::Json::parse(document);
    } catch (const kit::JsonParseError&) {
        bw::fuzz::require(false, "the document of the opened project does not parse");
    }
    // The colour history is one shared instance that reset does not clear, so colours kept from
    // earlier inputs are checked again on every run.
    for (const kit::Color& c : bw::ColorHistory::getInstance()->getColors())
        bw::fuzz::require(channelOk(c.r) && channelOk(c.g) && channelOk(c.b),
                          "a colour outside 0..1 was kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    world.pack(bw::fuzz::text(data, size));
    // Both values of the second argument are tried on the same archive, each from a reset model.
    for (const bool open : {true, false}) {
        world.reset();
        world.tree->openProject(world.archive, open);
        checkModel(world);
    }
    world.reset();
    return 0;
}
