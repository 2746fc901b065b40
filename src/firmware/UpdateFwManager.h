#pragma once
// The firmware update wizard: which kind of device the user is updating (the kind), which step the
// wizard is at (the state), the page the wizard window shows for that step, and the starting,
// retrying and aborting of an update through the device code (a remote controller's updater for the
// remote itself and the props paired with it, the QPOI driver for a QPOI prop's QPOI chip). The
// firmware comes from the firmware package or, behind the developer switch, from a file the user
// picks, which is checked (size, name, format) before anything is sent.
//
// The application makes the one wizard at start-up and owns it for the run; the wizard window only
// reads it and calls its operations.
//
// Threads. Everything runs on the main thread except the two callbacks the wizard hands to the device
// code, which may run on a device's thread. The state, the kind and the result page they write are
// behind one mutex, set together, so the main thread never sees a new state with an old result page.
// The callbacks hold only a weak reference to that shared part, so a device thread that reports after
// the wizard is gone changes nothing. Each callback belongs to one run of an update: a report of an
// earlier run, or one that arrives after the run has ended (failed or finished), is ignored, so a late
// success can never turn a failed page into a finished one. A report is failed when it says so or
// when its page carries the failure mark. What the callbacks report through (onPage,
// onBootloaderUploaded) and the static helpers may run on any thread; the debug build checks the
// other members.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/UpdateKind.h"
#include "core/FormatedPageData.h"
#include "firmware/FwDevices.h"
#include "kit/ThreadCheck.h"

namespace bw {

class DeviceList;

enum UpdateState : int {
    UPDATE_CHOOSE_FAMILY = 0,
    UPDATE_QPOI_MENU = 1,
    UPDATE_KX_MENU = 2,
    UPDATE_WAIT_DEVICE = 3,
    UPDATE_DEVICE_PRESENT = 4,
    UPDATE_FILE_REJECTED = 5,
    UPDATE_UPDATING = 6,
    UPDATE_FAILED = 7,
    UPDATE_BOOTLOADER_UPDATED = 8,
    UPDATE_FINISHED = 9,
};

class UpdateFwManager {
public:
    // The open-file dialog: a start path and the extensions (without dots); an empty path when the
    // user cancelled.
    // Asks for a file and hands the chosen path (empty when cancelled) to the answer, now or later on
    // the main thread.
    using FileChooser =
        std::function<void(const std::filesystem::path& start, const std::vector<std::string>& extensions,
                           std::function<void(const std::filesystem::path& chosen)> answer)>;

    // A chosen firmware file larger than this is refused unread (bytes); no image the program sends is
    // near it.
    static constexpr std::uintmax_t MAX_FILE_SIZE = 16u << 20;

    // Finds its devices in the device list. No wizard (kind -1), state 0.
    explicit UpdateFwManager(std::shared_ptr<DeviceList> deviceList);
    explicit UpdateFwManager(std::shared_ptr<FwDevices> devices);
    virtual ~UpdateFwManager() = default;
    UpdateFwManager(const UpdateFwManager&) = delete;
    UpdateFwManager& operator=(const UpdateFwManager&) = delete;

    // Once per frame, open window or not: follows the presence of the device being updated.
    virtual void update();
    // Rebuilds the page; true on the first call and whenever the progress changed since the last one.
    bool updatePage();
    // -1 outside an update; 0 to 100 while one runs.
    int getProgress();
    // The window opened or closed.
    void dialogOpened();
    void dialogClosed();

    // ---- the family and menu buttons ----
    void selectRemote();
    void selectKxMenu();
    void selectKx1();
    void selectKx1Cube();
    void selectKx2();
    void selectQpoiMenu();
    void selectQpoiChip();
    void selectQpoiKxChip();

    // ---- the bottom buttons ----
    void startUpdate();       // "Update"
    void selectFile();        // "Select file..."
    void updateBootloader();  // "Update" on the boot loader page
    void retry();
    void abort();  // "Cancel"
    // "Cancel" is offered: while waiting for the device or the file, after a failure, and while a QPOI
    // prop's update waits for its boot loader (nothing is written yet, so nothing is lost).
    bool canCancel();
    void done();  // "Back" and "Done"

    // ---- what the device code reports; any thread ----
    void onPage(FormatedText page, bool failed);
    void onBootloaderUploaded();

    int getWizardKind() const;
    int getState() const;
    // The page of the last updatePage. Main thread.
    const FormatedText& getPage() const { return BW_ON_MAIN_THREAD(page_); }
    const FormatedText* getPagePointer() const { return BW_ON_MAIN_THREAD(&page_); }
    FormatedText buildPage();
    FwDevices& getDevices() { return BW_ON_MAIN_THREAD(*devices_); }

    void setFileChooser(FileChooser chooser) { BW_ON_MAIN_THREAD(fileChooser_ = std::move(chooser)); }

    // Bound to the window's check box "Select firmware from file:". Main thread.
    bool firmwareFromFile = false;

    // ---- helpers of the pages and the file choice ----
    // The word for the prop in the paired-prop texts.
    static std::string getDeviceWord(int kind);
    // The open-file dialog's extension for a kind.
    static std::string getFileExtension(int kind);
    // Whether a file name holds one of the kind's name parts.
    static bool isFileForKind(const std::string& fileName, int kind);
    // Whether the bytes of a chosen file are an image of the kind's format; "" when they are, else why
    // not.
    static std::string checkImageForKind(const std::string& data, int kind);
    static bool isPairedPropKind(int kind);

private:
    // The file dialog's answer for the wizard of that kind: checks and reads the file or refuses it.
    void fileChosen(int kind, const std::filesystem::path& path);
    // The part the device threads write, kept alive by the callbacks they hold.
    struct Shared {
        std::mutex mutex;
        int state = UPDATE_CHOOSE_FAMILY;
        int kind = UPDATE_NONE;
        FormatedText resultPage;
        unsigned run = 0;  // the run the callbacks handed out now belong to
    };

    // Copies handed to the device code; they belong to the current run.
    FwPageCallback pageCallback();
    FwBootloaderCallback bootloaderCallback();
    static void report(Shared& shared, unsigned run, FormatedText page, bool failed);
    static void reportBootloader(Shared& shared, unsigned run);
    static FormatedText bootloaderPage(int kind);

    void setState(int state);
    void setKindAndState(int kind, int state);
    // A new run: reports of earlier ones are ignored from now on.
    void beginRun();
    // The state's and kind's values, read together.
    std::pair<int, int> stateAndKind() const;
    FormatedText resultPage() const;
    // Ends an update whose device left without telling how it ended.
    void failUnreported(const std::string& title);
    // True, with the failed page "firmware not found" shown, when the package names no image for the
    // kind: a package may cover only some kinds, and nothing is started without an image.
    bool refuseWithoutImage(const std::string& imageName);

    std::string buildTitle(int state, int kind);
    FormatedText buildRemotePage(int state);
    FormatedText buildPropPage(int state, int kind);
    FormatedText buildPropInstructions(int kind);
    FormatedText buildQpoiPage(int state);

    std::shared_ptr<FwDevices> devices_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    FormatedText page_;
    int lastProgress_ = -1;
    bool changed_ = true;
    // The remote or QPOI prop whose own update runs (kinds 0 and 4); checked for presence every frame.
    const void* updatingKey_ = nullptr;
    FileChooser fileChooser_;
};

}  // namespace bw
