// A banknote picture for prices: the packaged "money" icon when there is one, else a drawn note.
#pragma once

#include "engine/ui/Control.h"

class MoneyIcon : public engine::Control {
public:
    MoneyIcon();
    void draw(engine::Canvas& c) override;
    // The drawn note, also used when the icon is missing.
    static void draw_note(engine::Canvas& c, const engine::Rect2& r);
};
