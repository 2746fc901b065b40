#pragma once
// Developer switches: features kept hidden unless the optional file "developer.cfg" in the
// application-data folder turns them on, for example { "debugExport": true, "debugDisplayFps": 1 }.
// The file is read once at start-up, after the working folders are set up and before any window is
// built; the switches do not change afterwards. Main thread.

namespace bw {

class Developer {
public:
    // Extra entries of the export menu: the image-prop show script, its compiled data, the project JSON.
    static inline bool debugExport = false;
    // "Factory Config" for every KX2 prop and the configurator's advanced mode.
    static inline bool advancedKxConfig = false;
    // The firmware wizard's choice of a firmware file picked by hand.
    static inline bool firmwareFromFile = false;
    // The frame rate drawn in the main window.
    static inline bool debugDisplayFps = false;

    // Reads globAppDataDir / "developer.cfg" when it exists. Keys are matched without regard to letter
    // case; true, false, 1 and 0 are accepted. A file that cannot be read or parsed is logged and leaves
    // every switch off. Never throws.
    static void loadDeveloperConfig();
};

}  // namespace bw
