// The project document's writers and the ".bw3" export.

#include <array>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "core/Constants.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Dialogs.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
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

// Turns a project's data into its JSON document and writes it as a file. toJson builds one section
// per part of the project. Each element's entry is made by toJsonElement from the keys that
// putElementKeys yields, and writtenAlike compares two elements through the same keys, held in
// EntryKeys. writeProjectJson settles the file's extension and writes it atomically. exportBw3
// asks for a path on the main thread, then writes there and reports success or failure on the
// status line.
kit::Json colorJson(const kit::Color& c) {
    kit::Json node = kit::Json::object();
    node.add("r", c.r);
    node.add("g", c.g);
    node.add("b", c.b);
    return node;
}

// Calls put(key, value) for each key of an element's entry after its type and times, in the order the
// document writes them; colours come as kit::Color. The writer and the comparison of elements both go
// through it, so that they cannot disagree about what an entry holds. Optional image keys are put only
// when they differ from their default; NaN always differs.
template <class Put>
void putImageKeys(const ImgElement& image, Put& put) {
    // decltype(value) converts the default to the value's own type, so a literal such as 0.0f is
    // compared as the float it stands for; writing the test as !(==) rather than != makes NaN
    // count as different.
    const auto unlessDefault = [&put](const char* key, auto value, decltype(value) def) {
        if (!(value == def)) put(key, value);
    };
    const ImgAdjustments& a = image.getAdjustments();
    // These four keys are put for every image, whatever their value; the reader takes them without
    // a fallback.
    put("id", image.getImageId());
    put("scale", image.scale);
    put("spacing", image.spacing);
    put("lockSizing", image.lockSizing);
    unlessDefault("adjFlipX", a.adjFlipX, false);
    unlessDefault("adjFlipY", a.adjFlipY, false);
    unlessDefault("adjMirrorX", a.adjMirrorX, false);
    unlessDefault("adjMirrorY", a.adjMirrorY, false);
    unlessDefault("adjOffsetTop", a.adjOffsetTop, 0.0f);
    unlessDefault("adjOffsetBottom", a.adjOffsetBottom, 0.0f);
    unlessDefault("keepOriginalSize", image.isKeepOriginalSize(), false);
    unlessDefault("adjRepeatV", a.adjRepeatV, 1.0);
    unlessDefault("adjBrightness", a.adjBrightness, 1.0f);
    unlessDefault("adjContrast", a.adjContrast, 1.0f);
    unlessDefault("adjSaturation", a.adjSaturation, 1.0f);
    unlessDefault("adjHueShift", a.adjHueShift, 0.0f);
    unlessDefault("adjRecolor", a.adjRecolor, false);
    unlessDefault("adjRecolorHue", a.adjRecolorHue, 0.0f);
}

// The static_casts rely on element.type matching the element's real class. Any other type puts
// nothing, so its entry holds only type and times.
template <class Put>
void putElementKeys(const AbstractElement& element, Put&& put) {
    switch (element.type) {
        case ElementType::Image:
            putImageKeys(static_cast<const ImgElement&>(element), put);
            break;
        case ElementType::Solid:
            put("color", element.getColor());
            break;
        case ElementType::Gradient:
            put("colorStart", element.getColor());
            put("colorEnd", element.getColorEnd());
            break;
        case ElementType::Flash: {
            const auto& flash = static_cast<const KxFlashElement&>(element);
            put("colorStart", flash.getStartColor());
            put("colorEnd", flash.getEndColor());
            put("ratio", flash.getRatio());
            put("period", flash.getPeriod());
            break;
        }
        case ElementType::Rainbow: {
            const auto& rainbow = static_cast<const KxRainbowElement&>(element);
            put("colorStart", rainbow.getStartColor());
            put("period", rainbow.period);
            break;
        }
        case ElementType::Dots:
            put("color", element.getColor());
            put("spacing", element.spacing);
            break;
        case ElementType::Pulse: {
            const auto& pulse = static_cast<const KxPulseElement&>(element);
            put("color", pulse.getColor());
            put("period", pulse.getPeriod());
            break;
        }
        default:
            break;
    }
}

// The keys and values of one element's entry, each value as up to three doubles (every value the
// entry holds converts to double exactly), to tell whether another element's entry is the same.
class EntryKeys {
public:
    // Records the keys in the order they are put. Past 24 keys it only counts and marks overflow,
    // so sameAs can never wrongly match a truncated record.
    explicit EntryKeys(const AbstractElement& element) {
        putElementKeys(element, [this](const char* key, const auto& value) {
            if (count_ < keys_.size())
                keys_[count_] = {key, values(value)};
            else
                overflow_ = true;
            ++count_;
        });
    }
    // Replays the other element's keys and compares them by position, name and values. For
    // example, a Solid against a Solid puts one "color" key each, and equal r, g, b give true.
    // Against an image with an extra flip key, `at` ends one past count_, so the result is false.
    // Because the values are compared with ==, an entry holding NaN never matches, not even
    // itself.
    bool sameAs(const AbstractElement& other) const {
        size_t at = 0;
        bool same = !overflow_;
        putElementKeys(other, [&](const char* key, const auto& value) {
            same = same && at < count_ && std::string_view(keys_[at].name) == key &&
                   keys_[at].values == values(value);
            ++at;
        });
        return same && at == count_;
    }

private:
    struct Key {
        const char* name;
        std::array<double, 3> values;
    };
    static std::array<double, 3> values(const kit::Color& c) { return {c.r, c.g, c.b}; }
    template <class T>
    static std::array<double, 3> values(T value) {
        return {static_cast<double>(value), 0, 0};
    }
    // An image, the longest entry, puts at most 18 keys: four always and fourteen optional ones.
    std::array<Key, 24> keys_;  // the first count_ are set
    size_t count_ = 0;
    bool overflow_ = false;
};

}  // namespace

// The sections go in this order. autosaveOf is left out when it is empty, so an ordinary save
// carries no such key.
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

// Groups are flattened into a single list of tracks. Each entry repeats its group's name, and
// newGroup is true only on a group's first track. A group with no tracks writes nothing, so it
// does not survive a save.
kit::Json ProjectTree::toJsonTracks(const std::vector<SavedGroup>& groups) {
    kit::Json tracks = kit::Json::array();
    for (const SavedGroup& group : groups) {
        bool first = true;
        for (const SavedTrack& track : group.tracks) {
            kit::Json entry = kit::Json::object();
            entry.add("name", group.name);
            track.deviceType.toJson(entry);
            entry.add("newGroup", first);
            kit::Json elements = kit::Json::array();
            for (const auto& element : track.elements) elements.push(toJsonElement(*element));
            entry.add("elements", elements);
            tracks.push(entry);
            first = false;
        }
    }
    return tracks;
}

// The type is written as its integer value, followed by both times and then the kind's own keys.
kit::Json ProjectTree::toJsonElement(const AbstractElement& element) {
    kit::Json node = kit::Json::object();
    node.add("type", static_cast<int32_t>(element.type));
    node.add("startTime", element.startTime);
    node.add("endTime", element.endTime);
    // Colours become {r, g, b} objects; every other value is added as it is.
    putElementKeys(element, [&node](const char* key, const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, kit::Color>)
            node.add(key, colorJson(value));
        else
            node.add(key, value);
    });
    return node;
}

// Type and times are compared first, so different elements are usually told apart before the keys
// are gathered.
bool ProjectTree::writtenAlike(const AbstractElement& a, const AbstractElement& b) {
    return a.type == b.type && a.startTime == b.startTime && a.endTime == b.endTime && EntryKeys(a).sameAs(b);
}

kit::Json ProjectTree::toJsonFilters(const std::vector<TrackFilter>& filters) {
    kit::Json array = kit::Json::array();
    for (const TrackFilter& filter : filters) {
        kit::Json node = kit::Json::object();
        node.add("name", filter.name);
        kit::Json groups = kit::Json::array();
        // Each index becomes an object {"id": index} rather than a bare number.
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
        // Only the file name is kept, not its folder.
        node.add("name", image.path.filename().string());
        node.add("id", image.id);
        array.push(node);
    }
    return array;
}

kit::Json ProjectTree::toJsonMusic(const std::string& musicName) {
    kit::Json node = kit::Json::object();
    // Without a name the section is an empty object, which carries no "filename" key.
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
    // The preview keys come from shared constants, the same ones the reader looks up.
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
    // An empty path means the dialog was cancelled. The empty result tells the caller that nothing
    // was written.
    if (path.empty()) {
        postStatusMessage("Export canceled");
        return {};
    }
    // Any other extension is replaced, and a path without one gets it added. Errors from writing
    // are not caught here; they reach the caller.
    if (path.extension() != "." + EXT_PROJECT_JSON) path.replace_extension(EXT_PROJECT_JSON);
    writeFileAtomically(path, toJson(data).write());
    return path;
}

void ProjectTree::exportBw3() {
    BW_ASSERT_MAIN_THREAD();
    kit::saveFileDialog(kit::documentsFolder(), {EXT_PROJECT_JSON}, [this](const fs::path& chosen) {
        // The data is taken when the user has chosen a path, so the file holds the project as it
        // is at that moment.
        const ProjectData data = getProjectData();
        try {
            const fs::path written = writeProjectJson(chosen, data);
            if (!written.empty()) postStatusMessage("Saved " + written.filename().string());
        } catch (const std::exception& e) {
            // The log names the exception's type and message, while the user sees only the general
            // export-failed text.
            KIT_LOG_ERROR("Export failed."
                          << ", exception type: " << kit::typeName(e) << ", what: " << e.what());
            postStatusInFull(statustext::exportFailed());
        }
    });
}

}  // namespace bw
