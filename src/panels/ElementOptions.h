#pragma once
// The machinery shared by the option panels of the element kinds. A panel shows the active element
// of its kind when there is one and otherwise the kind's program-wide default element (the
// prototype, which the effect library draws and copies new elements from). Each parameter the panel
// edits has two copies: the edited copy, bound to the control the user changes, and the applied
// copy, which holds the value last loaded from or written to the elements. Every frame, a changed
// edited copy is written to the prototype (while it is shown) and to the selected elements of the
// kind in the current view; a change of the shown element reloads both copies instead.
//
// ElementOptionsBase holds what does not depend on the kind; ElementOptions<T> adds the prototype
// and the per-parameter apply step.
//
// The options window owns the panels for the whole run. Main thread only.

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/AbstractElement.h"
#include "model/DeviceType.h"
#include "model/Track.h"
#include "model/TrackList.h"
#include "ui/Content.h"

#include <functional>
#include <memory>
#include <string>

namespace bw {

template <class T>
class TextArrayNumeric;
class TextArrayOptions;
class ImgToggle;

// Asks the preview to draw again after the show changed. The preview belongs to the main window;
// an empty function asks nothing.
using PreviewRedraw = std::function<void()>;

class ElementOptionsBase : public Content {
public:
    static constexpr float PANEL_WIDTH = 250;
    static constexpr kit::ColorA BACKGROUND{0.08f, 0.08f, 0.08f, 1};
    static constexpr kit::vec2 TITLE_POSITION{25, 32};
    static constexpr kit::vec2 SWATCH_CENTER{40, 62};
    static constexpr float SWATCH_RADIUS = 15;
    static constexpr float TEXT_SIZE = 13;

    // areaRect and viewportRect belong to the options window. Registers the repeats shortcut.
    ElementOptionsBase(kit::Rect* areaRect, const kit::Rect* viewportRect,
                       std::shared_ptr<TrackList> trackList, PreviewRedraw previewRedraw);

    // Lays out every component and asks for a redraw.
    void resize() override;
    // While shown: to every component, then elementChangedListeners(false) ends the edit.
    void mouseUp(kit::MouseEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;

    // Whether the element differs from the one the controls were last loaded from; remembers it.
    bool updateShownElement(const std::shared_ptr<AbstractElement>& element);
    // Lock sizing (action 75) and keep original size (action 74) of the selected elements.
    void toggleLockSizing();
    void toggleKeepOrigSize();
    // Ctrl+digit: the repeats of every selected element, switching lock sizing on when `lock`.
    void applyToSelected(double repeats, bool lock);

    bool isShowingPrototype() const { return BW_ON_MAIN_THREAD(showingPrototype); }
    bool isLockSizing() const { return BW_ON_MAIN_THREAD(lockSizing); }
    bool isKeepOriginalSize() const { return BW_ON_MAIN_THREAD(keepOriginalSize); }
    const std::string& getTitle() const { return BW_ON_MAIN_THREAD(title); }
    const std::shared_ptr<AbstractElement>& getLoadedElement() const {
        return BW_ON_MAIN_THREAD(shownElement);
    }

protected:
    // Steps every element panel's update starts with: false while hidden (nothing is taken or
    // loaded then); otherwise takes actions 75 and 74.
    bool beginUpdate();
    // Calls fn(element, track) for each selected element of the tracks of the current view.
    void forEachSelected(const std::function<void(const std::shared_ptr<AbstractElement>&,
                                                  const std::shared_ptr<Track>&)>& fn) const;
    // After an edit of elements of the show (not of the prototype): track list and preview redraw.
    void markShowChanged();
    void requestPreviewRedraw() const;
    // A track of no device, which the setters get with the prototype.
    static std::shared_ptr<Track> emptyTrack();

    // Position inside the panel's area (which the window's scrolling moves).
    kit::vec2 at(kit::vec2 offset) const;
    void drawBackground() const;
    void drawTitle() const;
    // The swatch; with `framed` a background circle 3 larger goes under it first.
    void drawSwatch(kit::vec2 offset, float radius, const kit::Color& color, bool framed) const;

    // The look of the "Repeats:" field (disabled: an empty box).
    static TextArrayOptions repeatsFieldOptions();
    // The repeats field and the lock toggle of the flash and rainbow panels.
    std::shared_ptr<TextArrayNumeric<double>> makeRepeatsField(double* repeats);
    std::shared_ptr<ImgToggle> makeLockToggle();
    // Enables the repeats field for an element and disables it for the prototype (on change only).
    void updateRepeatsEnabled();
    // Reads the shown element's duration and the current track's device type; true when the
    // duration differs from the one seen on the previous frame.
    bool trackDuration(const std::shared_ptr<AbstractElement>& element);

    std::shared_ptr<TrackList> trackList;
    PreviewRedraw previewRedraw;
    bool showingPrototype = true;
    std::shared_ptr<AbstractElement> shownElement;
    bool lockSizing = false;
    bool lockSizingSeen = false;
    bool keepOriginalSize = false;
    std::string title;

    // Flash and rainbow panels.
    DeviceType deviceType;
    int32_t durationSeen = -1;
    std::shared_ptr<TextArrayNumeric<double>> repeatsField;

private:
    // The repeats shortcut reaches the panel through this token, which dies with it.
    std::shared_ptr<ElementOptionsBase*> selfToken;
};

template <class T>
class ElementOptions : public ElementOptionsBase {
public:
    template <class V>
    using Setter = std::function<void(const std::shared_ptr<T>&, const std::shared_ptr<Track>&, V)>;

    ElementOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                   PreviewRedraw previewRedraw)
        : ElementOptionsBase(areaRect, viewportRect, std::move(trackList), std::move(previewRedraw)),
          prototype(T::getDefault()) {}

    // The active element when it is of this kind, else the prototype; sets showingPrototype.
    std::shared_ptr<T> getShownElement() {
        BW_ASSERT_MAIN_THREAD();
        std::shared_ptr<T> element = std::dynamic_pointer_cast<T>(trackList->getActiveElement());
        showingPrototype = !element;
        return element ? element : prototype;
    }

    // Loads (force) or applies one parameter.
    template <class V>
    void applyValue(const V& elementValue, V& edited, V& applied, bool force, const Setter<V>& setter) {
        BW_ASSERT_MAIN_THREAD();
        if (force) {
            edited = elementValue;
            applied = elementValue;
            return;
        }
        if (edited == applied) return;
        if (showingPrototype) setter(prototype, emptyTrack(), edited);
        forEachSelected([&](const std::shared_ptr<AbstractElement>& e, const std::shared_ptr<Track>& track) {
            if (auto element = std::dynamic_pointer_cast<T>(e)) setter(element, track, edited);
        });
        if (!showingPrototype) markShowChanged();
        elementChangedListeners.raise(true);
        applied = edited;
    }

    const std::shared_ptr<T>& getPrototype() const { return BW_ON_MAIN_THREAD(prototype); }

protected:
    // After the parameters were applied (flash and rainbow): a lock-sizing state the user changed
    // goes to the prototype (while shown) and to every selected element.
    void syncLockSizing(bool force, const std::shared_ptr<T>& shown) {
        BW_ASSERT_MAIN_THREAD();
        if (force) lockSizing = lockSizingSeen = shown->lockSizing;
        if (lockSizing == lockSizingSeen) return;
        if (showingPrototype) prototype->lockSizing = lockSizing;
        forEachSelected(
            [this](const std::shared_ptr<AbstractElement>& e, const std::shared_ptr<Track>& track) {
                e->setLockSizing(lockSizing, track->getDeviceType());
            });
        if (!showingPrototype) markShowChanged();
        lockSizingSeen = lockSizing;
    }

    std::shared_ptr<T> prototype;
};

}  // namespace bw
