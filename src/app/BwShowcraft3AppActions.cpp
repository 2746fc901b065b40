// The application's own action ids: project commands, exports, undo and redo, and the 16:9 window.

#include "app/BwShowcraft3App.h"

#include "core/ActionQueue.h"
#include "kit/ThreadCheck.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "project/ProjectManager.h"
#include "project/ProjectTree.h"
#include "ui/ConfirmDialog.h"

namespace bw {

void BwShowcraft3App::dispatchActions() {
    BW_ASSERT_MAIN_THREAD();
    // Each id at most once per frame; a second push waits for the next frame.
    if (takeAction(ACTION_NEW_PROJECT)) projectManager->newProject();
    if (takeAction(ACTION_SAVE)) projectManager->save();
    if (takeAction(ACTION_SAVE_AS)) projectManager->saveAs();
    if (takeAction(ACTION_OPEN_PROJECT)) projectManager->openProjectDialog();
    if (takeAction(ACTION_RESTORE_AUTOSAVE)) projectManager->restoreAutosave();
    if (takeAction(ACTION_IMPORT_PROJECT)) projectManager->importProjectDialog();
    if (takeAction(ACTION_EXPORT_QPOI)) qpoiGenerator.exportQpoi(trackList);
    if (takeAction(ACTION_EXPORT_KXV)) qpoiGenerator.exportKxv(trackList);
    if (takeAction(ACTION_EXPORT_PROJECT_JSON)) projectTree->exportBw3();
    if (takeAction(ACTION_EXPORT_ZEQ)) kxExport.save(trackList);
    if (takeAction(ACTION_ASPECT_16X9)) setAspect16x9();
    // Served by the history's next update, the undo before the redo.
    if (takeAction(ACTION_UNDO)) history->requestUndo();
    if (takeAction(ACTION_REDO)) history->requestRedo();
}

void BwShowcraft3App::askWithConfirmDialog(const Question& question, AnswerCallback onAnswer) {
    BW_ASSERT_MAIN_THREAD();
    auto dialog = std::make_shared<ConfirmDialog>(question.message);
    const int count = static_cast<int>(question.buttons.size());
    for (int i = 0; i < count; ++i) {
        const QuestionButton& button = question.buttons[static_cast<size_t>(i)];
        dialog->addButton(button.text, button.quiet ? DIALOG_BUTTON_CANCEL : DIALOG_BUTTON_NORMAL,
                          [onAnswer, i] { onAnswer(i); });
    }
    // No close button; Escape and a press outside still close the dialog, without an answer.
    dialog->setCloseButtonShown(false);
    if (question.enterButton >= 0 && question.enterButton < count)
        dialog->setEnterAction([onAnswer, enter = question.enterButton] { onAnswer(enter); });
    dialog->show();
}

int BwShowcraft3App::aspect16x9Height(int width) {
    BW_ASSERT_MAIN_THREAD();
    return static_cast<int>(static_cast<float>(width) * 0.0625f * 9.0f);
}

void BwShowcraft3App::setAspect16x9() {
    BW_ASSERT_MAIN_THREAD();
    const int width = host->windowSize().x;
    host->setWindowSize({width, aspect16x9Height(width)});
}

}  // namespace bw
