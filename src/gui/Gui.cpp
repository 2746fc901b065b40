/*
 * Lays out and runs the main application screen. setup() stores the shared models, computes the
 * window rectangles, builds the eight windows and the six permanent dialogs, and subscribes to
 * library-tab and element-kind changes through a weak self token. Each frame, update() takes a
 * snapshot of the dialog stack, animates the splitters, opens dialogs whose actions were queued,
 * and updates the dialogs, the status line and the windows. draw() paints the windows, separator
 * lines and restore tabs, then the overlays, dialogs, status line and any open menu on top. Mouse
 * and key input goes to the open menu first, then to the dialogs, then to the splitters and
 * windows in order.
 */
#include "gui/Gui.h"

#include "dialogs/ConfigDialog.h"
#include "dialogs/ServiceDialog.h"
#include "kit/ThreadCheck.h"
#include "panels/ImageLibrary.h"
#include "panels/KxLibrary.h"
#include "panels/LibraryTools.h"
#include "panels/OptionsWindow.h"

#include "gui/AboutDialog.h"
#include "gui/FilterDialog.h"
#include "gui/HelpDialog.h"
#include "gui/MainMenu.h"
#include "gui/StatusBar.h"

#include "core/ActionQueue.h"
#include "core/Colors.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "dialogs/UploadDialog.h"
#include "kit/GlDraw.h"
#include "kit/Log.h"
#include "model/AbstractElement.h"
#include "timeline/DeviceTypeMenu.h"
#include "timeline/SharedTextures.h"
#include "timeline/TimelineTools.h"
#include "timeline/TimelineWindow.h"
#include "ui/Cursor.h"
#include "ui/Draw.h"
#include "ui/Menu.h"
#include "ui/ScrollableWindow.h"
#include "ui/SimpleWindow.h"
#include "ui/UiComponent.h"

#include <algorithm>
#include <utility>

namespace bw {

namespace {

// What a window shows until its own content exists: its panel colour over its whole rectangle.
class EmptyPanel : public Content {
public:
    // Fills the window's whole area with the given colour at full opacity.
    EmptyPanel(kit::Rect* area, const kit::Rect* view, const kit::Color& color) : Content(area, view) {
        setBackgroundColor(kit::ColorA(color, 1));
    }
};

ContentRef emptyPanel(Window& window, const kit::Color& color) {
    return std::make_shared<EmptyPanel>(window.getAreaRectPointer(), window.getViewRectPointer(), color);
}

// The library column: the plain wheel scrolls it by one row of thumbnails, and it never scrolls
// sideways.
class LibraryWindow : public ScrollableWindow {
public:
    static constexpr float ROW_STEP = 130;

    explicit LibraryWindow(const kit::Rect* rect) : ScrollableWindow(rect) {
        // The wheel and the bar step both move by one 130-point row.
        setWheelVertical();
        horizontalBar.disabled = true;
        verticalBar.alwaysShown = true;
        verticalBar.step = verticalBar.wheelFactor = ROW_STEP;
    }
};

// Dialog options of the six permanent dialogs, in GuiDialog order.
DialogOptions dialogOptions(GuiDialog which) {
    // Upload and Service open at a size of 50 by 50 with a fixed width. The others use size 0 with
    // their own minimum size, and About falls through to the 400 by 295 default.
    DialogOptions o;
    switch (which) {
        case GuiDialog::Upload:
            return o.setMinSize({871, 500}).setSize({50, 50}).setFixedWidth(true);
        case GuiDialog::Service:
            return o.setMinSize({975, 500}).setSize({50, 50}).setFixedWidth(true);
        case GuiDialog::UpdateFw:
        case GuiDialog::Config:
            return o.setMinSize({800, 500}).setSize({0, 0});
        case GuiDialog::Help:
            return o.setMinSize({400, 500}).setSize({0, 0}).setCloseButtonOffset({25, 15});
        case GuiDialog::About:
        case GuiDialog::Count:
            break;
    }
    return o.setMinSize({400, 295}).setSize({0, 0});
}

// The action id that opens each dialog, in the order a frame takes them.
constexpr std::array<std::pair<int32_t, GuiDialog>, GUI_DIALOG_COUNT> DIALOG_ACTIONS{{
    {ACTION_OPEN_UPLOAD_DIALOG, GuiDialog::Upload},
    {ACTION_OPEN_SERVICE_DIALOG, GuiDialog::Service},
    {ACTION_OPEN_FIRMWARE_UPDATE, GuiDialog::UpdateFw},
    {ACTION_OPEN_KX2_CONFIGURATOR, GuiDialog::Config},
    {ACTION_OPEN_KEYBOARD_HELP, GuiDialog::Help},
    {ACTION_OPEN_ABOUT, GuiDialog::About},
}};

// True for a left click or a held left button.
bool leftPressed(const kit::MouseEvent& event) {
    return event.isLeft() || event.leftDown();
}

}  // namespace

Gui::Gui()
    : libraryTabColor_(COLOR_PANEL), optionsTabColor_(COLOR_PANEL), selfToken_(std::make_shared<Gui*>(this)) {
    BW_ASSERT_MAIN_THREAD();
}

// Dialogs are only marked, not removed here; the stack drops them itself.
Gui::~Gui() {
    BW_ASSERT_MAIN_THREAD();
    // The dialog stack is program-wide; this Gui's dialogs leave it with the Gui.
    for (const DialogRef& dialog : dialogRefs_)
        if (dialog) dialog->setRemoveFromStack(true);
}

void Gui::loadSharedTextures() {
    BW_ASSERT_MAIN_THREAD();
    // The GL texture size limit is recorded in globMaxImageWidth before the shared textures load.
    globMaxImageWidth = kit::gl::maxTextureSize();
    bw::loadSharedTextures();
}

// ---------------------------------------------------------------- construction

void Gui::setup(std::shared_ptr<Waveform> waveform, std::shared_ptr<TrackList> trackList,
                std::shared_ptr<DeviceList> deviceList, std::shared_ptr<UploadManager> uploadManager,
                std::shared_ptr<UpdateFwManager> updateFwManager, std::shared_ptr<History> history,
                std::shared_ptr<Settings> settings, std::shared_ptr<ProjectManager> projectManager) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("gui setup ");
    waveform_ = std::move(waveform);
    trackList_ = std::move(trackList);
    deviceList_ = std::move(deviceList);
    uploadManager_ = std::move(uploadManager);
    updateFwManager_ = std::move(updateFwManager);
    history_ = std::move(history);
    settings_ = std::move(settings);
    projectManager_ = std::move(projectManager);

    // Each current size starts equal to its target, so no splitter animation is pending at first.
    libraryWidth_ = targetLibraryWidth_ = DEFAULT_LIBRARY_WIDTH;
    optionsWidth_ = targetOptionsWidth_ = DEFAULT_OPTIONS_WIDTH;
    lowerHeight_ = targetLowerHeight_ = DEFAULT_LOWER_HEIGHT;
    const kit::ivec2 size = appWindowSize();
    appRect_ = previousAppRect_ = {0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
    // layout() runs before buildWindows(), which hands each window a pointer into windowRects_.
    layout();
    statusLine_.setPosition(&statusPosition_);

    buildWindows();
    buildDialogs();

    // The listeners are program-wide, so each one locks the token and does nothing once the Gui is
    // gone.
    std::weak_ptr<Gui*> token = selfToken_;
    libraryTabListeners.add([token](int32_t id) {
        const auto self = token.lock();
        if (!self || !*self) return;
        Gui& gui = **self;
        // A tooltip of the library that goes (one offered by a tile under the pointer) would stay
        // over the other until the pointer moved.
        if (id != globLibraryId) Cursor::getInstance().hideTooltip();
        globLibraryId = id;
        if (gui.libraryWindow_) gui.libraryWindow_->setActiveContent(id);
        if (gui.libraryTools_) gui.libraryTools_->setDirty();
    });
    // Raising the current id brings the library window and its tools into line with the tab
    // already selected.
    libraryTabListeners.raise(globLibraryId);
    selectedKindListeners.add([token](ElementType kind) {
        const auto self = token.lock();
        if (self && *self && (*self)->optionsWindow_) (*self)->optionsWindow_->showPanel(kind);
    });
    // mouseMove() checks splitter hovering only once this flag is set.
    isSetUp_ = true;
}

void Gui::buildWindows() {
    BW_ASSERT_MAIN_THREAD();
    auto rectOf = [this](GuiWindow w) { return &windowRects_[static_cast<size_t>(w)]; };

    auto menu = std::make_shared<SimpleWindow>(rectOf(GuiWindow::Menu));
    mainMenu_ = std::make_shared<MainMenu>(menu->getAreaRectPointer(), menu->getViewRectPointer(), settings_,
                                           projectManager_);
    menu->addContent(mainMenu_);

    auto preview = std::make_shared<ScrollableWindow>(rectOf(GuiWindow::Preview));
    ContentRef previewContent;
    // A missing preview factory, or one that returns nothing, leaves a black empty panel.
    if (parts_.preview)
        previewContent = parts_.preview(preview->getAreaRectPointer(), preview->getViewRectPointer());
    preview->addContent(previewContent ? previewContent : emptyPanel(*preview, COLOR_BLACK));

    timelineWindow_ =
        std::make_shared<TimelineWindow>(rectOf(GuiWindow::Timeline), trackList_, waveform_, history_);
    if (parts_.musicRow)
        timelineWindow_->setMusicRow(parts_.musicRow(timelineWindow_->getContentRectPointer(),
                                                     timelineWindow_->getMusicRectPointer()));

    libraryWindow_ = std::make_shared<LibraryWindow>(rectOf(GuiWindow::Library));
    imageLibrary_ = std::make_shared<ImageLibrary>(
        libraryWindow_->getAreaRectPointer(), libraryWindow_->getViewRectPointer(), trackList_, settings_);
    libraryWindow_->addContent(imageLibrary_);
    libraryWindow_->addContent(std::make_shared<KxLibrary>(libraryWindow_->getAreaRectPointer(),
                                                           libraryWindow_->getViewRectPointer(), trackList_));
    // Content 0 is the image library and 1 the effect library, matching the ids in globLibraryId;
    // fileDropImage() relies on id 0.
    libraryWindow_->setActiveContent(0);

    // A panel that changed elements of the show asks the preview to draw again.
    std::weak_ptr<Content> previewWeak = previewContent;
    // The weak pointer keeps the options window from holding the preview alive. With no preview
    // content it never locks, so the callback does nothing.
    auto options = std::make_shared<OptionsWindow>(rectOf(GuiWindow::Options), trackList_, [previewWeak] {
        if (const auto p = previewWeak.lock()) p->setDirty();
    });
    optionsWindow_ = options;

    auto libraryToolsWindow = std::make_shared<SimpleWindow>(rectOf(GuiWindow::LibraryTools));
    libraryTools_ = std::make_shared<LibraryTools>(libraryToolsWindow->getAreaRectPointer(),
                                                   libraryToolsWindow->getViewRectPointer());
    libraryToolsWindow->addContent(libraryTools_);
    auto timelineTools = std::make_shared<SimpleWindow>(rectOf(GuiWindow::TimelineTools));
    auto tools = std::make_shared<TimelineTools>(timelineTools->getAreaRectPointer(),
                                                 timelineTools->getViewRectPointer(), trackList_);
    tools->setNewTrackMenu(makeNewTrackMenu(trackList_));
    timelineTools->addContent(tools);
    auto status = std::make_shared<SimpleWindow>(rectOf(GuiWindow::StatusBar));
    // The status bar receives previewContent, which may be null.
    statusBar_ = std::make_shared<StatusBar>(status->getAreaRectPointer(), status->getViewRectPointer(),
                                             trackList_, previewContent, deviceList_);
    status->addContent(statusBar_);

    // This order is the order in which every window is updated, drawn and given input.
    windows_ = {menu,          libraryWindow_, preview,         libraryToolsWindow,
                timelineTools, options,        timelineWindow_, status};
    windowList_.assign(windows_.begin(), windows_.end());
    // One resize fits each window to its rectangle before the first frame.
    for (const auto& w : windowList_) w->resize();
}

void Gui::buildDialogs() {
    BW_ASSERT_MAIN_THREAD();
    // Each slot takes the dialog from a supplied factory first, then a built-in one, then a plain
    // Dialog. Service and Config get a built-in dialog only when there is a device list.
    for (size_t i = 0; i < GUI_DIALOG_COUNT; ++i) {
        const DialogOptions options = dialogOptions(static_cast<GuiDialog>(i));
        DialogRef dialog;
        if (parts_.dialogs[i]) dialog = parts_.dialogs[i](options);
        if (!dialog && static_cast<GuiDialog>(i) == GuiDialog::Service && deviceList_) {
            auto service = std::make_shared<ServiceDialog>(options, deviceList_);
            // Both open on the device selected for service in the list.
            service->setHooks({.openConfigurator = [] { pushAction(ACTION_OPEN_KX2_CONFIGURATOR); },
                               .openFirmwareUpdate = [] { pushAction(ACTION_OPEN_FIRMWARE_UPDATE); }});
            dialog = service;
        }
        if (!dialog && static_cast<GuiDialog>(i) == GuiDialog::Config && deviceList_)
            dialog = std::make_shared<ConfigDialog>(deviceList_, options);
        if (!dialog && static_cast<GuiDialog>(i) == GuiDialog::Help)
            dialog = std::make_shared<HelpDialog>(options);
        if (!dialog && static_cast<GuiDialog>(i) == GuiDialog::About)
            dialog = std::make_shared<AboutDialog>(options);
        if (!dialog && static_cast<GuiDialog>(i) == GuiDialog::Upload)
            dialog = std::make_shared<UploadDialog>(trackList_, deviceList_, uploadManager_, options);
        // A slot with no other dialog still gets a plain Dialog, for example UpdateFw without a
        // factory, so every dialogRefs_ entry is set.
        if (!dialog) dialog = std::make_shared<Dialog>(options);
        dialogRefs_[i] = dialog;
        // Each dialog joins the program-wide stack once, here, and stays there until the
        // destructor marks it.
        Dialog::pushToStack(dialog);
    }
}

void Gui::reset() {
    BW_ASSERT_MAIN_THREAD();
    if (statusBar_) statusBar_->reset();
    // Import dialogs still open are closed, and the list is emptied whether or not they were.
    for (const auto& weak : importDialogs_)
        if (const auto dialog = weak.lock(); dialog && dialog->isOpen()) dialog->close();
    importDialogs_.clear();
}

void Gui::chooseImportedTracks(const std::vector<std::string>& names,
                               std::function<void(const std::vector<bool>&)> onConfirm) {
    BW_ASSERT_MAIN_THREAD();
    FilterDialog::Options options;
    options.title = "Import project";
    options.confirmText = "Import selected";
    options.caption = "Select tracks:";
    auto dialog = std::make_shared<FilterDialog>(options);
    // Every item starts ticked, and result.selected follows the order of names.
    for (const std::string& name : names) dialog->addItem(name, true);
    dialog->setOnConfirm([onConfirm = std::move(onConfirm)](const FilterResult& result) {
        if (onConfirm) onConfirm(result.selected);
    });
    // Expired entries are pruned before the push, so the list does not keep growing with finished
    // dialogs.
    std::erase_if(importDialogs_, [](const auto& weak) { return weak.expired(); });
    importDialogs_.push_back(dialog);
    dialog->show();
}

std::shared_ptr<FilterDialog> Gui::getImportDialog() const {
    BW_ASSERT_MAIN_THREAD();
    // Only the most recently opened import dialog is returned, and only while it is open.
    const auto dialog = importDialogs_.empty() ? nullptr : importDialogs_.back().lock();
    return dialog && dialog->isOpen() ? dialog : nullptr;
}

// ---------------------------------------------------------------- layout and resizing

void Gui::resize() {
    BW_ASSERT_MAIN_THREAD();
    layout();
    for (const auto& w : windowList_) w->resize();
    // The dialogs resized are those in the snapshot taken by the last update().
    Dialog::resizeAll(dialogs_);
}

void Gui::refreshAllWindows() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& w : windowList_) {
        // A layout is requested and then run at once, so every window is laid out again in this
        // call.
        w->requestLayout();
        w->updateLayout();
    }
}

// ---------------------------------------------------------------- per frame

void Gui::update() {
    BW_ASSERT_MAIN_THREAD();
    if (const auto menu = Menu::getOpenMenu()) menu->update();
    // The snapshot taken here is what draw() and the input handlers use until the next update().
    dialogs_ = Dialog::getStack();
    if (animating_) {
        // While splitters animate, the whole layout is recomputed every frame.
        animateSplitters();
        resize();
    }
    // Dialogs are opened before leaveWhatANewDialogCovers(), so a dialog opened this frame already
    // counts as open there.
    openRequestedDialogs();
    leaveWhatANewDialogCovers();
    blinkTick();
    Dialog::updateAll(dialogs_);
    statusLine_.update();
    // A failure told in full also goes to the open dialog in front, where the user is looking.
    if (const std::string& told = statusLine_.getToldInFull(); !told.empty()) {
        // The first open dialog in the snapshot is taken as the one in front.
        const auto front =
            std::find_if(dialogs_.begin(), dialogs_.end(), [](const DialogRef& d) { return d->isOpen(); });
        if (front != dialogs_.end()) (*front)->showNotice(told);
    }
    for (const auto& w : windowList_) w->update();
}

void Gui::openRequestedDialogs() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& [action, which] : DIALOG_ACTIONS) {
        // takeAction() consumes a queued action. Each of the six is checked once per frame, in
        // table order.
        if (!takeAction(action)) continue;
        if (const DialogRef& dialog = dialogRefs_[static_cast<size_t>(which)]) dialog->open();
    }
}

void Gui::draw() {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect& libraryTools = getWindowRect(GuiWindow::LibraryTools);
    const kit::Rect& timelineTools = getWindowRect(GuiWindow::TimelineTools);
    const kit::Rect& library = getWindowRect(GuiWindow::Library);
    const kit::Rect& menu = getWindowRect(GuiWindow::Menu);
    // The tools strip is filled before the windows draw over it.
    Draw::fillRect(libraryTools, kit::ColorA(COLOR_PANEL, 1));
    // Element textures asked for by the windows below count as drawn in this frame.
    AbstractElement::beginTextureFrame();
    for (const auto& w : windowList_) w->draw();
    Draw::drawLine({libraryTools.x1, libraryTools.y1}, {timelineTools.x2, timelineTools.y1},
                   kit::ColorA(COLOR_PANEL_LIGHT, 1), 1);
    // In the one-pixel row between the library column and the tools bars.
    Draw::drawLine({library.x1, library.y2 + 0.5f}, {library.x2, library.y2 + 0.5f},
                   kit::ColorA(COLOR_ACCENT, 1), 1);
    Draw::drawLine({menu.x1 + 0.1f, menu.y2 + 0.1f}, {menu.x2 + 0.1f, menu.y2 + 0.1f},
                   kit::ColorA(COLOR_PANEL_LIGHT, 1), 1);
    if (isLibraryTabShown()) Draw::fillRect(getLibraryTabRect(), kit::ColorA(libraryTabColor_, 1));
    if (isOptionsTabShown()) Draw::fillRect(getOptionsTabRect(), kit::ColorA(optionsTabColor_, 1));
    // Everything drawn so far is flushed before the overlays, dialogs, status line and menu are
    // drawn over it.
    Draw::flush();
    for (const auto& w : windowList_) w->drawOverlay();
    Dialog::drawAll(dialogs_);
    Dialog::drawOverlayAll(dialogs_);
    statusLine_.draw();
    if (const auto openMenu = Menu::getOpenMenu()) openMenu->draw();
}

void Gui::leaveWhatANewDialogCovers() {
    BW_ASSERT_MAIN_THREAD();
    const auto open = static_cast<size_t>(
        std::count_if(dialogs_.begin(), dialogs_.end(), [](const DialogRef& d) { return d->isOpen(); }));
    // The tooltip and the resize pointer of what was under the pointer when the dialog opened would
    // otherwise stay on top of it until the pointer moved off.
    if (open > openDialogCount_) {
        Cursor::getInstance().hideTooltip();
        leaveSplitters();
    }
    openDialogCount_ = open;
}

// ---------------------------------------------------------------- input routing

void Gui::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (const auto menu = Menu::getOpenMenu()) menu->mouseMove(event);
    Dialog::mouseMoveAll(dialogs_, event);
    for (const auto& w : windowList_) w->mouseMove(event);
    // Splitters exist only after setup(), so before it the windows alone handle the move.
    if (!isSetUp_) return;
    if (!event.handled()) {
        // The splitters react only when no menu, dialog or window took the move; otherwise any
        // hover is cleared.
        hoverSplitters({static_cast<float>(event.x()), static_cast<float>(event.y())});
    } else {
        leaveSplitters();
    }
}

void Gui::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Dialog::mouseDragAll(dialogs_, event);
    // Splitters follow a drag only with the left button held and the event unhandled.
    if (!event.handled() && event.leftDown()) dragSplitters(event);
    for (const auto& w : windowList_) w->mouseDrag(event);
}

void Gui::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (const auto menu = Menu::getOpenMenu()) menu->mouseDown(event);
    Dialog::mouseDownAll(dialogs_, event);
    // A press over any splitter is marked handled and starts a splitter drag. The windows still
    // receive the event, already handled.
    if (!event.handled() && (overLibrarySplitter_ || overOptionsSplitter_ || overLowerSplitter_)) {
        event.setHandled();
        pressSplitters();
    }
    for (const auto& w : windowList_) w->mouseDown(event);
    const kit::vec2 p{static_cast<float>(event.x()), static_cast<float>(event.y())};
    // The restore tabs answer only an unhandled left press.
    if (!event.handled() && leftPressed(event)) clickRestoreTabs(p);
    // The position is stored for every press, handled or not.
    pressPosition_ = p;
}

void Gui::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (const auto menu = Menu::getOpenMenu()) menu->mouseUp(event);
    Dialog::mouseUpAll(dialogs_, event);
    for (const auto& w : windowList_) w->mouseUp(event);
    // Any splitter snap ends with the release.
    librarySnapped_ = lowerSnapped_ = false;
    releaseSplitters();
    // Each window lays out again once the button is released.
    for (const auto& w : windowList_) w->updateLayout();
}

void Gui::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // An open menu treats a double click as a press.
    if (const auto menu = Menu::getOpenMenu()) menu->mouseDown(event);
    Dialog::mouseDoubleClickAll(dialogs_, event);
    if (!event.handled() && leftPressed(event) &&
        (overLibrarySplitter_ || overOptionsSplitter_ || overLowerSplitter_)) {
        // A double click on a splitter is not passed on to the windows.
        doubleClickSplitters();
        return;
    }
    for (const auto& w : windowList_) w->mouseDoubleClick(event);
}

void Gui::mouseWheel(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (const auto menu = Menu::getOpenMenu()) menu->mouseWheel(event);
    Dialog::mouseWheelAll(dialogs_, event);
    for (const auto& w : windowList_) w->mouseWheel(event);
}

void Gui::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (const auto menu = Menu::getOpenMenu()) menu->keyDown(event);
    Dialog::keyDownAll(dialogs_, event);
    for (const auto& w : windowList_) w->keyDown(event);
}

void Gui::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Dialog::keyUpAll(dialogs_, event);
    for (const auto& w : windowList_) w->keyUp(event);
}

// ---------------------------------------------------------------- file drops

void Gui::fileDrop(const std::filesystem::path& folder) {
    BW_ASSERT_MAIN_THREAD();
    if (imageLibrary_) imageLibrary_->loadImageLibrary(folder);
}

bool Gui::hasOpenDialog() const {
    // This reads the live stack rather than the frame's snapshot, so it also sees dialogs opened
    // since the last update().
    const DialogList stack = Dialog::getStack();
    return std::any_of(stack.begin(), stack.end(), [](const DialogRef& d) { return d->isOpen(); });
}

bool Gui::fileDropImage(const std::filesystem::path& image) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Import image to library: "
                 << "\n|       | " << image.string());
    // Without an image library, nothing is imported.
    if (!imageLibrary_) return false;
    // The library says why a picture was not imported.
    if (!imageLibrary_->importImageToLibrary(image)) return false;
    // The user looks for the picture where it went, also when the effect library was shown.
    if (globLibraryId != 0) libraryTabListeners.raise(0);
    return true;
}

}  // namespace bw
