// What happens once a dialog's first frame is drawn: the start-up time and, for automation,
// an image of the dialog (TANDREL_UI_SCREENSHOT) after which the dialog closes.
#pragma once

class DialogWindow;

void FirstFrameShown(DialogWindow& dialog);
