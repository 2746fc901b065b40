#include "dialogs/ConfigParamControl.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include "comm/CommUtils.h"
#include "comm/RemoteFactorySettings.h"
#include "kit/Dialogs.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"

namespace bw {

namespace {

// The props whose settings have a load or an apply running. Kept apart from the control, which a
// closed and reopened dialog makes anew while the transfer of the old one still runs. An entry whose
// settings are gone (a prop unplugged while its apply ran) no longer counts, so that new settings made
// at the same address are not taken for busy.
std::mutex busyMutex;
std::map<const KxFactorySettings*, std::weak_ptr<const KxFactorySettings>> busyProps;

bool isMarkedBusy(const KxFactorySettings* settings) {
    const auto it = busyProps.find(settings);
    return it != busyProps.end() && !it->second.expired();
}

bool markBusy(const std::shared_ptr<KxFactorySettings>& settings) {
    std::lock_guard lock(busyMutex);
    if (isMarkedBusy(settings.get())) return false;
    busyProps[settings.get()] = settings;
    return true;
}

void releaseBusy(const KxFactorySettings* settings) {
    std::lock_guard lock(busyMutex);
    busyProps.erase(settings);
}

bool isDigits(const std::string& text, std::size_t from, int (*accept)(int)) {
    if (from >= text.size()) return false;
    for (std::size_t i = from; i < text.size(); ++i)
        if (!accept(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

bool isInteger(const std::string& text) {
    return isDigits(text, text.starts_with('-') ? 1 : 0, ::isdigit) && text.size() <= 11;
}

bool isHexWord(const std::string& text) {
    return text.starts_with("0x") && text.size() <= 10 && isDigits(text, 2, ::isxdigit);
}

bool isDecimalNumber(const std::string& text) {
    if (text.empty() || text.size() > 24) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && !std::isspace(static_cast<unsigned char>(text[0]));
}

bool isNumeric(const std::string& text) {
    return isHexWord(text) || isInteger(text);
}

}  // namespace

ConfigParamControl::Segment::Segment(int index, int leds, int start, int end)
    : leds(leds), start(start), end(end), index(index) {
    swap = [this] { std::swap(this->start, this->end); };
    renewText();
}

ConfigParamControl::Output::Output(int strip, int total, int level)
    : name("Digital output " + std::to_string(strip + 1)), totalLeds(total), strip(strip), level(level) {
    renewText();
}

ConfigParamControl::ConfigParamControl(std::shared_ptr<KxFactorySettings> settings)
    : settings(std::move(settings)), messages(this->settings->getMessages()) {
    BW_ASSERT_MAIN_THREAD();
}

int ConfigParamControl::levelFromPercent(double percent) {
    BW_ASSERT_MAIN_THREAD();
    return static_cast<int>(std::ceil(std::pow(percent / 100.0, 2.2) * 255.0));
}

int ConfigParamControl::percentFromLevel(int level) {
    return static_cast<int>(std::floor(std::pow(level / 255.0, 1.0 / 2.2) * 100.0 + 1e-9));
}

bool ConfigParamControl::isBusy() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(busyMutex);
    return isMarkedBusy(settings.get());
}

// ---- reload and synchronisation -------------------------------------------------------------------

void ConfigParamControl::reloadFromSettings() {
    BW_ASSERT_MAIN_THREAD();
    // What an apply that has just ended left to say stays on the dialog until the next action.
    if (shared->transferEnded.exchange(false)) notice = settings->getApplyError();
    outputs.clear();
    boundToSettings = false;
    // A running load empties and refills the maps on its own thread. Its end asks for another reload,
    // but that request may be the one being taken now, just before the busy mark goes: the pages then
    // show the transfer as running, so the synchronisation asks once more when it sees it has ended.
    reloadedWhileBusy = isBusy();
    if (!settings->isLoaded() || reloadedWhileBusy) return;
    userString = settings->getUserString(KxFactorySettings::EDITED_VALUES);
    bufferSize = settings->getBufferSize(KxFactorySettings::EDITED_VALUES);
    abSplitPoint = settings->getParamLow16("ab-pos");
    abType = settings->getParamHigh16("ab-pos");
    stripType = settings->getParamLow16("ls0-tp");
    strip0ConfigText = settings->getParam("ls0-cfg", false);
    brightness = percentFromLevel(settings->getParamByte("brcfg", 0));
    const int level = settings->getStripConfig(0);
    const int strips = settings->getStripCount();
    for (int n = 0; n < strips; ++n) {
        auto output = std::make_shared<Output>(n, settings->getStripSize(n), level);
        const int count = settings->getVmnCount(n);
        for (int i = 0; i < count; ++i)
            output->segments.push_back(std::make_shared<Segment>(
                i, settings->getVmn(n, i), settings->getVmf(n, i), settings->getVmt(n, i)));
        outputs.push_back(output);
    }
    boundToSettings = true;
}

int ConfigParamControl::largestAddress() const {
    BW_ASSERT_MAIN_THREAD();
    int largest = -1;
    for (const auto& output : outputs)
        for (const auto& segment : output->segments)
            largest = std::max({largest, segment->start, segment->end});
    return largest;
}

void ConfigParamControl::recomputeLayout() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& output : outputs) {
        // An output the prop reports without segments keeps its size: counting it as 0 would write a
        // strip size of 0, and the next reload would drop the output and every one after it.
        if (output->segments.empty()) continue;
        output->totalLeds = 0;
        for (const auto& segment : output->segments) {
            segment->leds = std::abs(segment->start - segment->end) + 1;
            segment->renewText();
            output->totalLeds += segment->leds;
        }
        output->renewText();
    }
    // Without any segment there is no address to size the buffer by; it stays as the prop has it.
    if (const int largest = largestAddress(); largest >= 0) bufferSize = largest + 1;
}

void ConfigParamControl::capBrightness() {
    BW_ASSERT_MAIN_THREAD();
    int total = 0;
    for (const auto& output : outputs) total += output->totalLeds;
    if (total <= LEDS_WITHOUT_CAP) return;
    const int capLevel = static_cast<int>(std::floor(static_cast<double>(LEDS_WITHOUT_CAP) / total * 255.0));
    const int capPercent = percentFromLevel(capLevel);
    if (brightness > capPercent) brightness = capPercent;
}

void ConfigParamControl::update() {
    BW_ASSERT_MAIN_THREAD();
    parameterDump.clear();
    // A running load or apply rewrites the maps on its own thread; the values shown are refilled
    // when it has ended.
    if (isBusy()) return;
    if (reloadedWhileBusy) {
        // Whatever the transfer's outcome, values or a failure, the pages are built again to show it.
        reloadedWhileBusy = false;
        shared->reloadRequested = true;
        return;
    }
    if (!settings->isLoaded()) return;
    if (!boundToSettings) {
        shared->reloadRequested = true;
        return;
    }
    KxFactorySettings& s = *settings;
    if (s.canEditLayout()) {
        if (advanced != lastAdvanced) {
            lastAdvanced = advanced;
            shared->reloadRequested = true;
        }
        if (layoutChanged) {
            recomputeLayout();
            layoutChanged = false;
        }
        if (userString != s.getUserString(KxFactorySettings::EDITED_VALUES)) s.setParam("ustr", userString);
        if (bufferSize != s.getBufferSize(KxFactorySettings::EDITED_VALUES)) {
            s.setParamDecimal("buf-sz", bufferSize);
            abSplitPoint = bufferSize / 2;
        }
        if (abSplitPoint != s.getParamLow16("ab-pos")) s.setParamLow16("ab-pos", abSplitPoint);
        if (abType != s.getParamHigh16("ab-pos")) s.setParamHigh16("ab-pos", abType);
        if (stripType != s.getParamLow16("ls0-tp"))
            for (const auto& output : outputs) s.setStripType(output->strip, stripType);
        if (brightness != percentFromLevel(s.getParamByte("brcfg", 0))) {
            const int level = levelFromPercent(brightness);
            s.setBrightness(level);
            for (const auto& output : outputs) output->level = level;
        }
        for (const auto& output : outputs) {
            const int n = output->strip;
            for (const auto& segment : output->segments) {
                const int i = segment->index;
                if (segment->leds != s.getVmn(n, i)) {
                    s.setVmn(n, i, segment->leds);
                    output->totalLeds = 0;
                    for (const auto& each : output->segments) output->totalLeds += each->leds;
                    output->renewText();
                }
                const bool startChanged = segment->start != s.getVmf(n, i);
                if (startChanged) s.setVmf(n, i, segment->start);
                const bool endChanged = segment->end != s.getVmt(n, i);
                if (endChanged) s.setVmt(n, i, segment->end);
                if (startChanged || endChanged) {
                    bufferSize = largestAddress() + 1;
                    segment->leds = std::abs(segment->start - segment->end) + 1;
                    segment->renewText();
                }
            }
            if (output->totalLeds != s.getStripSize(n)) {
                s.setStripSize(n, output->totalLeds);
                capBrightness();
            }
            if (output->level != s.getStripConfig(n)) s.setStripConfig(n, output->level);
        }
    }
    if (advanced || !s.canEditLayout()) {
        parameterDump =
            "Stored params: " + std::to_string(s.getParams(KxFactorySettings::EDITED_VALUES).size()) +
            "\nChanged params: " + std::to_string(s.getChangedParams().size()) + "\n\n" + s.toText();
    }
}

void ConfigParamControl::settle() {
    BW_ASSERT_MAIN_THREAD();
    // The cascade of one edit takes a few frames (counts, then sizes, then the buffer and the
    // brightness cap); a handful of rounds more than covers it.
    for (int round = 0; round < 8; ++round) {
        const KxFactorySettings::Params before = settings->getParams(KxFactorySettings::EDITED_VALUES);
        update();
        if (settings->getParams(KxFactorySettings::EDITED_VALUES) == before) return;
    }
}

// ---- outputs and segments -----------------------------------------------------------------------------

void ConfigParamControl::requestLayoutReload() {
    BW_ASSERT_MAIN_THREAD();
    shared->reloadRequested = true;
    layoutChanged = true;
}

void ConfigParamControl::addOutput() {
    BW_ASSERT_MAIN_THREAD();
    if (static_cast<int>(outputs.size()) >= MAX_OUTPUTS_ADDED) return;
    KxFactorySettings& s = *settings;
    // With no output at all there is no buffer to mirror: the first output starts at address 0.
    const bool first = outputs.empty();
    const int n = first ? 0 : outputs.back()->strip + 1;
    const int size = first ? std::max(bufferSize, 1) : bufferSize;
    const int start = first ? 0 : size;
    s.setStripType(n, stripType);
    s.setParam(KxFactorySettings::makeStripKey(n, "cfg"), strip0ConfigText);
    s.setStripSize(n, size);
    s.setVmf(n, 0, start);
    s.setVmt(n, 0, start + size - 1);
    s.setVmn(n, 0, size);
    requestLayoutReload();
}

void ConfigParamControl::removeOutput() {
    BW_ASSERT_MAIN_THREAD();
    if (outputs.empty()) return;
    KxFactorySettings& s = *settings;
    const Output& output = *outputs.back();
    const int n = output.strip;
    for (const auto& segment : output.segments) {
        s.setVmf(n, segment->index, 0);
        s.setVmt(n, segment->index, 0);
        s.setVmn(n, segment->index, 0);
    }
    s.setParam(KxFactorySettings::makeStripKey(n, "tp"), "0x00000000");
    s.setParam(KxFactorySettings::makeStripKey(n, "cfg"), "0x00000000");
    s.setStripSize(n, 0);
    requestLayoutReload();
}

void ConfigParamControl::addSegment(int output) {
    BW_ASSERT_MAIN_THREAD();
    if (output < 0 || output >= static_cast<int>(outputs.size())) return;
    const Output& out = *outputs[static_cast<std::size_t>(output)];
    int index = 0;
    int start = 0;
    int count = std::max(out.totalLeds, 1);
    if (!out.segments.empty()) {
        // A copy of the last segment's length placed right after the output's highest address.
        const Segment& last = *out.segments.back();
        int highest = 0;
        for (const auto& segment : out.segments) highest = std::max({highest, segment->start, segment->end});
        index = last.index + 1;
        start = highest + 1;
        count = std::abs(last.start - last.end) + 1;
    }
    if (index > MAX_SEGMENT_INDEX) return;
    settings->setVmf(out.strip, index, start);
    settings->setVmt(out.strip, index, start + count - 1);
    settings->setVmn(out.strip, index, count);
    requestLayoutReload();
}

void ConfigParamControl::removeSegment(int output) {
    BW_ASSERT_MAIN_THREAD();
    if (output < 0 || output >= static_cast<int>(outputs.size())) return;
    const Output& out = *outputs[static_cast<std::size_t>(output)];
    if (out.segments.empty()) return;
    const int index = out.segments.back()->index;
    settings->setVmf(out.strip, index, 0);
    settings->setVmt(out.strip, index, 0);
    settings->setVmn(out.strip, index, 0);
    requestLayoutReload();
}

// ---- transfers --------------------------------------------------------------------------------------------

bool ConfigParamControl::beginTransfer() {
    BW_ASSERT_MAIN_THREAD();
    // The remote's state machine drops a request that comes while it works, done function and all.
    const auto* remote = dynamic_cast<const RemoteFactorySettings*>(settings.get());
    if ((!remote || !remote->isBusy()) && markBusy(settings)) {
        boundToSettings = false;
        return true;
    }
    messages->addMessage(BUSY_TEXT);
    return false;
}

KxFactorySettings::Completion ConfigParamControl::finishTransfer(std::function<void()> then) {
    BW_ASSERT_MAIN_THREAD();
    return [state = shared, props = settings.get(), then = std::move(then)] {
        if (then) then();
        kit::plantedPause();
        // Asked before the busy mark goes: a reload arriving after the synchronisation has resumed
        // would throw away whatever the user changed in between.
        state->transferEnded = true;
        state->reloadRequested = true;
        kit::plantedPause("configurator transfer ended");
        releaseBusy(props);
    };
}

void ConfigParamControl::loadListOfParams() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Load list of params");
    if (!beginTransfer()) return;
    // The pages say that the load runs until it has ended.
    shared->reloadRequested = true;
    settings->load(finishTransfer());
}

void ConfigParamControl::applyToDevice() {
    BW_ASSERT_MAIN_THREAD();
    settle();
    // With nothing changed the settings only say so and never call back; the prop is not busy then.
    if (settings->getChangedParams().empty()) {
        settings->apply(nullptr);
        return;
    }
    if (!beginTransfer()) return;
    notice.clear();
    settings->apply(finishTransfer());
}

// ---- files ----------------------------------------------------------------------------------------------

void ConfigParamControl::postTwice(const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    messages->addMessage(text);
    messages->addMessage(text);
}

void ConfigParamControl::tell(const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    notice = text;
    postTwice(text);
}

void ConfigParamControl::saveToFile() {
    BW_ASSERT_MAIN_THREAD();
    kit::saveFileDialog({}, {"kcfg"},
                        [this, living = std::weak_ptr<char>(alive)](const std::filesystem::path& path) {
                            if (living.lock()) saveToPath(path);
                        });
}

bool ConfigParamControl::saveToPath(std::filesystem::path path) {
    BW_ASSERT_MAIN_THREAD();
    if (path.empty()) return false;
    if (path.extension() != FILE_EXTENSION) path.replace_extension(FILE_EXTENSION);
    const std::string name = path.filename().string();
    // The file holds every edited parameter as it stands, whatever the layout.
    settle();
    const std::string text = settings->toText();
    bool written = false;
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        written = file && file.write(text.data(), static_cast<std::streamsize>(text.size())) && file.flush();
    }
    if (!written) {
        KIT_LOG_WARNING("Could not write " << path.string());
        tell(name + " could not be saved");
        return false;
    }
    notice.clear();
    postTwice(name + " saved");
    return true;
}

void ConfigParamControl::loadFromFile() {
    BW_ASSERT_MAIN_THREAD();
    fileText.clear();
    kit::openFileDialog({}, {"kcfg"},
                        [this, living = std::weak_ptr<char>(alive)](const std::filesystem::path& path) {
                            if (living.lock()) loadFromPath(path);
                        });
}

void ConfigParamControl::loadFromPath(const std::filesystem::path& path) {
    BW_ASSERT_MAIN_THREAD();
    fileText.clear();
    std::error_code error;
    if (path.empty() || !path.has_extension() || !std::filesystem::is_regular_file(path, error)) return;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return;
    const std::string name = path.filename().string();
    if (size > MAX_FILE_SIZE) {
        tell(name + " is too large for a configuration file");
        return;
    }
    // Read through a descriptor checked again: a file swapped for a pipe since the look above is
    // refused rather than waited on, and one grown past the limit is refused too.
    try {
        fileText = kit::readFile(path, MAX_FILE_SIZE);
    } catch (const kit::FileError& e) {
        KIT_LOG_WARNING("Configuration file not read: " << e.what());
        fileText.clear();
    }
    if (fileText.empty()) return;
    if (isBusy()) {
        messages->addMessage(BUSY_TEXT);
        return;
    }
    if (settings->isLoaded()) {
        if (const std::string problem = settings->loadFromTextChecked(validateFileText(fileText));
            !problem.empty()) {
            tell(name + " not loaded: it holds " + problem);
            return;
        }
        notice.clear();
        postTwice(name + " loaded");
        shared->reloadRequested = true;
        return;
    }
    // The prop has not answered yet: read it first, then put the file's values on top. The lines are
    // checked once the parameters, and so the keys' forms, are known.
    if (!beginTransfer()) return;
    std::weak_ptr<KxFactorySettings> weak = settings;
    auto queue = messages;
    settings->load(finishTransfer([weak, queue, text = fileText] {
        const auto props = weak.lock();
        if (!props) return;
        ConfigParamControl checker(props);
        if (const std::string problem = props->loadFromTextChecked(checker.validateFileText(text));
            !problem.empty()) {
            KIT_LOG_WARNING("Configuration file not loaded: it holds " << problem);
            queue->addMessage("kcfg file not loaded: it holds " + problem);
            return;
        }
        queue->addMessage("kcfg file loaded");
    }));
}

std::string ConfigParamControl::validateFileText(const std::string& text) const {
    BW_ASSERT_MAIN_THREAD();
    std::string valid;
    int dropped = 0;
    for (const std::string& line : utils::split(text, "\r\n")) {
        if (line.empty()) continue;
        const auto pieces = utils::split(line, ":");
        if (pieces.size() != 2) {
            ++dropped;
            continue;
        }
        const std::string& key = pieces[0];
        std::string value = pieces[1];
        const std::string current = settings->getParam(key);
        bool ok = !current.empty() || settings->getParams(KxFactorySettings::EDITED_VALUES).count(key) > 0;
        if (ok && key == "ustr") {
            value = utils::sanitizeDeviceName(value);
        } else if (ok) {
            if (isNumeric(current))
                ok = isNumeric(value);
            else if (isDecimalNumber(current))
                ok = isDecimalNumber(value);
            else
                ok = value.size() <= utils::MAX_DEVICE_NAME &&
                     value == KxFactorySettings::sanitizeParamText(value);
        }
        if (!ok) {
            ++dropped;
            continue;
        }
        valid += key + ":" + value + "\r\n";
    }
    if (dropped > 0) KIT_LOG_WARNING("Configuration file: " << dropped << " lines dropped");
    return valid;
}

}  // namespace bw
