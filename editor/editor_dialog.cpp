/*
 * Supplies the default dialog hook, whose answer ignores both arguments.
 */
#include "editor/editor_dialog.h"

#include "tui/core/event.h"

uint16_t DefEditorDialog(int16_t, void*) {
    return cmCancel;
}

TEditorDialog EditorDialog = DefEditorDialog;
