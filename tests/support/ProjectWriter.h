#pragma once
// A show model of its own (track list and history) with the project code over it, apart from any
// running application: tests and benchmarks build a show in `list` and write it as a project file with
// save(). Main thread only.

#include <filesystem>
#include <memory>

#include "core/Globals.h"
#include "kit/Types.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "project/ProjectMusic.h"
#include "project/ProjectTree.h"
#include "timeline/Waveform.h"

namespace bw::test {

class ProjectWriter {
public:
    // The rows are laid out in a timeline of this size. The project's music is what `music` holds (a
    // player of its own unless given).
    ProjectWriter(float width, float height,
                  std::shared_ptr<ProjectMusic> music = std::make_shared<Waveform>())
        : area(0, 0, width, height),
          viewport(0, 0, width, height),
          tree(std::make_shared<ProjectTree>(list, std::move(music), std::make_shared<PreviewSettings>(),
                                             history)) {
        list->setup(&area, &viewport);
        history->setup(list);
    }
    ProjectWriter(const ProjectWriter&) = delete;  // the list keeps the rectangles' addresses
    ProjectWriter& operator=(const ProjectWriter&) = delete;

    // Writes the show, ending at showEnd ms, and waits until the file is written. The program-wide show
    // end, saved flag and project path are then as a fresh run has them.
    std::filesystem::path save(const std::filesystem::path& path, int32_t showEnd) {
        globShowEnd = showEnd;
        tree->saveProject(path);
        tree->joinSaveThreads();
        globShowEnd = 0;
        globSaved = true;
        globProjectPath.clear();
        return path;
    }

    kit::Rect area, viewport;  // before the list, which keeps their addresses
    std::shared_ptr<TrackList> list = std::make_shared<TrackList>();
    std::shared_ptr<History> history = std::make_shared<History>();
    std::shared_ptr<ProjectTree> tree;
};

}  // namespace bw::test
