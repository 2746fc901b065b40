#pragma once
// The controller behind the KX2 configurator: the values of one prop's configuration that the
// configurator's widgets are bound to (user name, AB layout, strip type, brightness, the outputs and
// their segments), kept in step with the prop's KxFactorySettings. Every frame it writes back what the
// widgets changed and derives LED counts, output totals, the buffer size and the brightness cap; it
// adds and removes outputs and segments, starts loads from and applies to the prop through the
// settings, and saves and loads ".kcfg" files. Only the settings talk to the prop.
//
// Made by ConfigDialog at every opening and shared with its pages. Main thread only, except the done
// functions of loads and applies, which may run on the settings' worker threads: they only set the
// atomic reload request and release the busy mark. One load or apply per prop at a time: another is
// refused while one runs, and the per-frame synchronisation pauses until it has ended and the values
// have been read again, so that the maps being rewritten by the worker are not written from the main
// thread at the same time, and what the worker read is not overwritten by what the widgets held before.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/ConfigMessageQueue.h"
#include "comm/KxFactorySettings.h"
#include "kit/ThreadCheck.h"

namespace bw {

class ConfigParamControl {
public:
    static constexpr int MAX_OUTPUTS_ADDED = 2;  // "+ Add output" stops at two outputs
    static constexpr int MAX_SEGMENT_INDEX = 15;
    static constexpr int LEDS_WITHOUT_CAP = 150;
    // A configuration file is a few kilobytes; anything far larger is not one.
    static constexpr std::uintmax_t MAX_FILE_SIZE = 64 * 1024;
    static constexpr const char* FILE_EXTENSION = ".kcfg";
    static constexpr const char* BUSY_TEXT = "Device busy, wait until it has finished";

    struct Segment {
        Segment(int index, int leds, int start, int end);
        void renewText() { BW_ON_MAIN_THREAD(ledsText = std::to_string(leds)); }
        std::function<void()> swap;  // exchanges start and end: the segment runs the other way
        int leds = 0;
        int start = 0;
        int end = 0;
        int index = 0;
        std::string ledsText;
    };
    using SegmentRef = std::shared_ptr<Segment>;

    struct Output {
        Output(int strip, int total, int level);
        void renewText() { BW_ON_MAIN_THREAD(totalText = std::to_string(totalLeds)); }
        std::string name;  // "Digital output " and the strip number + 1
        std::vector<SegmentRef> segments;
        std::string totalText;
        int totalLeds = 0;
        int strip = 0;
        int level = 0;  // the strip's brightness level, byte 0 of its "cfg"
    };
    using OutputRef = std::shared_ptr<Output>;

    explicit ConfigParamControl(std::shared_ptr<KxFactorySettings> settings);

    // True once per reload request.
    bool takeReload() { return BW_ON_MAIN_THREAD(shared->reloadRequested.exchange(false)); }
    bool isReloadRequested() const { return BW_ON_MAIN_THREAD(shared->reloadRequested); }
    void reloadFromSettings();
    // The per-frame synchronisation of the widgets' values into the edited parameters. It waits for a
    // reload that has read the settings' present parameters, and asks for one when a transfer has
    // ended without it.
    void update();
    // "Load from device": re-reads every parameter, dropping unapplied edits.
    void loadListOfParams();
    // "Apply to device": writes the changed parameters, whatever the layout, then re-reads the prop.
    // A prop may itself report an empty strip in front of a used one, or segments that share
    // addresses (one picture on two strips); refusing those would leave it unable to take even a new
    // name or brightness.
    void applyToDevice();
    // Whether a load or an apply of this prop's settings is running.
    bool isBusy() const;

    void addOutput();
    void removeOutput();
    // `output` is the output's strip number, which is also its position in the outputs.
    void addSegment(int output);
    void removeSegment(int output);

    // Runs the synchronisation until the edited parameters stop changing, so that what is saved or
    // applied holds every count, size and the buffer size that the last edit implies.
    void settle();

    // Ask for a file with the system's dialog, then save or load it when the answer comes (not at all
    // when the control has gone by then).
    void saveToFile();
    void loadFromFile();
    // The same without the dialog; an empty path does nothing. saveToPath answers whether it wrote,
    // and the status line says so either way.
    bool saveToPath(std::filesystem::path path);
    void loadFromPath(const std::filesystem::path& path);

    // The lines of a ".kcfg" text whose key the edited parameters hold and whose value has that key's
    // form (a number for a numeric parameter, a hexadecimal word for a packed one, plain letters and
    // digits for other texts); the user name is passed through the device-name sanitiser. Other lines
    // are dropped: a file's values end up in commands sent to the prop.
    std::string validateFileText(const std::string& text) const;

    static int levelFromPercent(double percent);
    static int percentFromLevel(int level);

    // ---- bound by the pages' widgets ----
    std::vector<OutputRef> outputs;
    std::string userString;
    int bufferSize = -1;
    int abSplitPoint = 0;
    int abType = 0;
    int stripType = 0;
    std::string strip0ConfigText;
    double brightness = 0;
    bool advanced = false;

    const std::shared_ptr<KxFactorySettings>& getSettings() const { return BW_ON_MAIN_THREAD(settings); }
    const std::shared_ptr<ConfigMessageQueue>& getMessages() const { return BW_ON_MAIN_THREAD(messages); }
    const std::string& getParameterDump() const { return BW_ON_MAIN_THREAD(parameterDump); }
    const std::string& getFileText() const { return BW_ON_MAIN_THREAD(fileText); }
    bool isLayoutChanged() const { return BW_ON_MAIN_THREAD(layoutChanged); }
    // Why the last save, apply or file load was refused or failed, for the dialog to show until the
    // next one succeeds; empty when nothing was refused.
    const std::string& getNotice() const { return BW_ON_MAIN_THREAD(notice); }

private:
    // What a done function may touch after the control is gone.
    struct Shared {
        std::atomic<bool> reloadRequested{false};
        std::atomic<bool> transferEnded{false};
    };

    void recomputeLayout();
    void capBrightness();
    int largestAddress() const;
    void requestLayoutReload();
    // Marks the prop busy, or posts BUSY_TEXT and answers false when it is busy already.
    bool beginTransfer();
    // The done function of a transfer: runs `then`, asks for a reload, then releases the busy mark.
    KxFactorySettings::Completion finishTransfer(std::function<void()> then = nullptr);
    void postTwice(const std::string& text);
    // Posts the text and keeps it as the notice.
    void tell(const std::string& text);

    std::shared_ptr<KxFactorySettings> settings;
    std::shared_ptr<ConfigMessageQueue> messages;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    bool lastAdvanced = false;
    bool layoutChanged = false;
    // Whether the bound values were read from the parameters the settings hold now. A transfer
    // rewrites them on the worker, and its end may fall between a frame's look at the reload request
    // and its synchronisation; until the reload has read them, the bound values are defaults or those
    // of the previous load, and writing them back would apply values never read from the prop.
    bool boundToSettings = false;
    // Whether the last reload came while a transfer still held the prop, so that the pages show it as
    // running; the first frame after the transfer's end asks for the reload that shows its outcome.
    bool reloadedWhileBusy = false;
    std::string parameterDump;
    std::string fileText;
    std::string notice;
    // Held by the control alone: a dialog's answer acts only while it is alive.
    std::shared_ptr<char> alive = std::make_shared<char>();
};

}  // namespace bw
