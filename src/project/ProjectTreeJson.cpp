// The project document's writers and the ".bw3" export.

#include <cmath>

#include "core/Constants.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Dialogs.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/TypeName.h"
#include "model/ImgElement.h"
#include "model/KxDotsElement.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"
#include "project/PreviewSettingsKeys.h"
#include "project/ProjectTree.h"
#include "project/SafeFile.h"

namespace bw {

namespace fs = std::filesystem;

namespace {

kit::Json colorJson(const kit::Color& c) {
    kit::Json node = kit::Json::object();
    node.add("r", c.r);
    node.add("g", c.g);
    node.add("b", c.b);
    return node;
}

// Optional image keys are written only when they differ from their default; NaN always differs.
template <class T>
void addUnlessDefault(kit::Json& node, const char* key, T value, T def) {
    if (!(value == def)) node.add(key, value);
}

void addImageKeys(kit::Json& node, const ImgElement& image) {
    const ImgAdjustments& a = image.getAdjustments();
    node.add("id", image.getImageId());
    node.add("scale", image.scale);
    node.add("spacing", image.spacing);
    node.add("lockSizing", image.lockSizing);
    addUnlessDefault(node, "adjFlipX", a.adjFlipX, false);
    addUnlessDefault(node, "adjFlipY", a.adjFlipY, false);
    addUnlessDefault(node, "adjMirrorX", a.adjMirrorX, false);
    addUnlessDefault(node, "adjMirrorY", a.adjMirrorY, false);
    addUnlessDefault(node, "adjOffsetTop", a.adjOffsetTop, 0.0f);
    addUnlessDefault(node, "adjOffsetBottom", a.adjOffsetBottom, 0.0f);
    addUnlessDefault(node, "keepOriginalSize", image.isKeepOriginalSize(), false);
    addUnlessDefault(node, "adjRepeatV", a.adjRepeatV, 1.0);
    addUnlessDefault(node, "adjBrightness", a.adjBrightness, 1.0f);
    addUnlessDefault(node, "adjContrast", a.adjContrast, 1.0f);
    addUnlessDefault(node, "adjSaturation", a.adjSaturation, 1.0f);
    addUnlessDefault(node, "adjHueShift", a.adjHueShift, 0.0f);
    addUnlessDefault(node, "adjRecolor", a.adjRecolor, false);
    addUnlessDefault(node, "adjRecolorHue", a.adjRecolorHue, 0.0f);
}

}  // namespace

kit::Json ProjectTree::toJson(const ProjectData& data) {
    kit::Json root = kit::Json::object();
    root.add("tracks", toJsonTracks(data.groups));
    root.add("filters", toJsonFilters(data.filters));
    root.add("images", toJsonImages(data.images));
    root.add("music", toJsonMusic(data.musicName));
    root.add("solution", toJsonSolution(data));
    root.add("markers", toJsonMarkers(data.markers));
    root.add("appVersion", APP_VERSION_TEXT);
    root.add("formatVersion", FORMAT_VERSION);
    if (!data.autosaveOf.empty()) root.add("autosaveOf", data.autosaveOf);
    return root;
}

kit::Json ProjectTree::toJsonTracks(const std::vector<std::shared_ptr<TrackGroup>>& groups) {
    kit::Json tracks = kit::Json::array();
    for (const auto& group : groups) {
        bool first = true;
        for (const auto& track : group->getTracks()) {
            kit::Json entry = kit::Json::object();
            entry.add("name", group->getName());
            track->getDeviceType().toJson(entry);
            entry.add("newGroup", first);
            kit::Json elements = kit::Json::array();
            for (const auto& element : track->getElements()) elements.push(toJsonElement(*element));
            entry.add("elements", elements);
            tracks.push(entry);
            first = false;
        }
    }
    return tracks;
}

kit::Json ProjectTree::toJsonElement(const AbstractElement& element) {
    kit::Json node = kit::Json::object();
    node.add("type", static_cast<int32_t>(element.type));
    node.add("startTime", element.startTime);
    node.add("endTime", element.endTime);
    switch (element.type) {
        case ElementType::Image:
            addImageKeys(node, static_cast<const ImgElement&>(element));
            break;
        case ElementType::Solid:
            node.add("color", colorJson(element.getColor()));
            break;
        case ElementType::Gradient:
            node.add("colorStart", colorJson(element.getColor()));
            node.add("colorEnd", colorJson(element.getColorEnd()));
            break;
        case ElementType::Flash: {
            const auto& flash = static_cast<const KxFlashElement&>(element);
            node.add("colorStart", colorJson(flash.getStartColor()));
            node.add("colorEnd", colorJson(flash.getEndColor()));
            node.add("ratio", flash.getRatio());
            node.add("period", flash.getPeriod());
            break;
        }
        case ElementType::Rainbow: {
            const auto& rainbow = static_cast<const KxRainbowElement&>(element);
            node.add("colorStart", colorJson(rainbow.getStartColor()));
            node.add("period", rainbow.period);
            break;
        }
        case ElementType::Dots:
            node.add("color", colorJson(element.getColor()));
            node.add("spacing", element.spacing);
            break;
        case ElementType::Pulse: {
            const auto& pulse = static_cast<const KxPulseElement&>(element);
            node.add("color", colorJson(pulse.getColor()));
            node.add("period", pulse.getPeriod());
            break;
        }
        default:
            break;
    }
    return node;
}

kit::Json ProjectTree::toJsonFilters(const std::vector<TrackFilter>& filters) {
    kit::Json array = kit::Json::array();
    for (const TrackFilter& filter : filters) {
        kit::Json node = kit::Json::object();
        node.add("name", filter.name);
        kit::Json groups = kit::Json::array();
        for (int32_t id : filter.groupIndices) {
            kit::Json entry = kit::Json::object();
            entry.add("id", id);
            groups.push(entry);
        }
        node.add("groups", groups);
        array.push(node);
    }
    return array;
}

kit::Json ProjectTree::toJsonImages(const std::vector<ImageStoreEntry>& images) {
    kit::Json array = kit::Json::array();
    for (const ImageStoreEntry& image : images) {
        kit::Json node = kit::Json::object();
        node.add("name", image.path.filename().string());
        node.add("id", image.id);
        array.push(node);
    }
    return array;
}

kit::Json ProjectTree::toJsonMusic(const std::string& musicName) {
    kit::Json node = kit::Json::object();
    if (!musicName.empty()) node.add("filename", musicName);
    return node;
}

kit::Json ProjectTree::toJsonSolution(const ProjectData& data) {
    kit::Json node = kit::Json::object();
    node.add("start", data.start);
    node.add("end", data.end);
    node.add("repeat", data.repeat);
    node.add("realtimePreview", data.realtimePreview);
    node.add("library", data.library);
    node.add("tracksCollapsed", data.tracksCollapsed);
    node.add("libraryId", data.libraryId);
    node.add(KEY_PREVIEW_MODE, data.previewSettings.previewMode);
    node.add(KEY_PREVIEW_POI_RPM, data.previewSettings.previewPoiRpm);
    node.add(KEY_PREVIEW_HOOP_RPM, data.previewSettings.previewHoopRpm);
    node.add(KEY_PREVIEW_VEXA_RPM, data.previewSettings.previewVexaRpm);
    node.add(KEY_PREVIEW_PLAY, data.previewSettings.previewPlay);
    node.add("colorHistory", data.colorHistory);
    kit::Json device = kit::Json::object();
    data.userCustomDevice.toJson(device);
    node.add("userCustomDevice", device);
    return node;
}

kit::Json ProjectTree::toJsonMarkers(const std::vector<Marker>& markers) {
    kit::Json array = kit::Json::array();
    for (const Marker& marker : markers) {
        kit::Json node = kit::Json::object();
        node.add("time", marker.time);
        array.push(node);
    }
    return array;
}

fs::path ProjectTree::writeProjectJson(fs::path path, const ProjectData& data) {
    if (path.empty()) {
        postStatusMessage("Export canceled");
        return {};
    }
    if (path.extension() != "." + EXT_PROJECT_JSON) path.replace_extension(EXT_PROJECT_JSON);
    writeFileAtomically(path, toJson(data).write());
    return path;
}

void ProjectTree::exportBw3() {
    kit::saveFileDialog(kit::documentsFolder(), {EXT_PROJECT_JSON}, [this](const fs::path& chosen) {
        const ProjectData data = getProjectData();
        try {
            const fs::path written = writeProjectJson(chosen, data);
            if (!written.empty()) postStatusMessage("Saved " + written.filename().string());
        } catch (const std::exception& e) {
            KIT_LOG_ERROR("Export failed."
                          << ", exception type: " << kit::typeName(e) << ", what: " << e.what());
            postStatusInFull(statustext::exportFailed());
        }
    });
}

}  // namespace bw
