// Dialog units: a template's positions measured in the dialog font, as the platform does.
// One horizontal unit is a quarter of the font's average character width, one vertical unit
// an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>

#include "ce/ui.h"

struct DialogUnits {
    int baseX = 0;  // average character width in pixels
    int baseY = 0;  // font height in pixels

    int X(int units) const;
    int Y(int units) const;
    QRect Map(int x, int y, int cx, int cy) const;
};

// The template's font (its system default when the template names none), with the platform's
// dialog faces replaced by an installed sans-serif face.
QFont DialogFont(const DialogTemplate& dialog);
DialogUnits UnitsOf(const QFont& font);
