#pragma once
// What the tests of the main window's widgets share: the hidden GL window with the renderers ready, a
// 1280 x 800 application window, an empty dialog stack, action queue and status queue, and small
// helpers to reach what the widgets show.

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "support/GlFixture.h"
#include "support/StatusTexts.h"
#include "support/WidgetTestSupport.h"
#include "ui/ConfirmDialog.h"
#include "ui/Dialog.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"

#include <string>
#include <vector>

namespace bw::test {

class GuiWidgetFixture : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        Draw::init();
        DrawRealtime::init();
        Dialog::clearStack();
        drainActions();
        globStatusMessageQueue.drain();
        globFocusedId = -1;
    }
    void TearDown() override {
        Dialog::clearStack();
        drainActions();
        globFocusedId = -1;
    }

    // The action ids pushed since the last call, in order.
    static std::vector<int32_t> drainActions() {
        std::vector<int32_t> ids;
        while (!globActionQueue.empty()) {
            const int32_t id = globActionQueue.ids().front();
            ids.push_back(id);
            takeAction(id);
        }
        return ids;
    }
    static std::vector<std::string> drainMessages() { return test::takeStatusTexts(); }
    // The message of the newest message dialog on the stack, or empty.
    static std::string shownMessage() {
        for (const auto& d : Dialog::getStack())
            if (auto c = std::dynamic_pointer_cast<ConfirmDialog>(d); c && c->isOpen())
                return c->getMessage();
        return {};
    }

    ScopedWindowSize windowSize{{1280, 800}};
};

}  // namespace bw::test
