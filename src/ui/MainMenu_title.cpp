// The title screen: profile chip, logo, START GAME and OPTIONS, the rotation hint, their layout in portrait
// and landscape with the stage camera's framing, and the finger that turns the avatar.
#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Tween.h"
#include "engine/ui/Texture.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "services/Services.h"
#include "ui/AvatarFace.h"
#include "ui/Hud.h"
#include "ui/MainMenu.h"

namespace {

constexpr const char* LOGO_PATH = "assets/ui/logo.png";

// Decided when the program is built, so _layout reads the safe area on phones only.
bool mobile_build() {
#if defined(__ANDROID__) || defined(QUILLORY_IOS)
    return true;
#else
    return false;
#endif
}

}  // namespace

// The parent owns the new button and the returned pointer only refers to it. The minimum width is
// 0, so the column decides how wide the button is, while height sets the least it may shrink to.
engine::Button* MainMenu::_btn(engine::Control* parent, const std::string& text, glm::vec4 face,
                               glm::vec4 lip, int font_size, float height) {
    auto b = std::make_unique<engine::Button>(text);
    b->min_size = glm::vec2(0, height);
    Hud::_style_button(b.get(), face, lip, font_size);
    b->outline_size = 10;
    b->outline_color = ColorOps::darken(lip, 0.25f);
    return static_cast<engine::Button*>(parent->add_child(std::move(b)));
}

engine::Control* MainMenu::_face(engine::Control* parent, float side, float rim) {
    auto* f = parent->add<AvatarFace>();
    f->min_size = glm::vec2(side);
    f->rim = rim;
    f->size_flags_h = engine::SIZE_SHRINK_CENTER;
    f->size_flags_v = engine::SIZE_SHRINK_CENTER;
    // The list keeps plain pointers for later updates; the parent control owns the faces.
    faces.push_back(f);
    return f;
}

void MainMenu::_set_face_seed(engine::Control* face, int64_t seed) {
    // A control that is not an AvatarFace, or a null one, is passed over silently.
    if (auto* f = dynamic_cast<AvatarFace*>(face)) f->seed = seed;
}

void MainMenu::_build_title() {
    layer = add<engine::CanvasLayer>(10);
    root_ui = layer->add<engine::Control>("title");
    root_ui->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
    root_ui->mouse_filter = engine::MouseFilter::IGNORE;
    root_ui->theme.font = Hud::ui_font();
    root_ui->theme.font_size = 30;

    // The profile chip: face and name on a cream pill.
    chip = root_ui->add<engine::Button>();
    chip->name = "chip";
    chip->focus_mode = engine::FocusMode::NONE;
    // Each call makes a style of its own, so the darker pressed face does not alter the other
    // states. The bottom border is raised from 5 to 9 to give the pill a thicker lower edge.
    auto pill = [](glm::vec4 face) {
        auto s = Hud::_sb(face, C_INK, 5, 40, 0, 6);
        s->border_bottom = 9;
        return s;
    };
    chip->style_normal = pill(C_CREAM);
    chip->style_hover = pill(C_CREAM);
    chip->style_pressed = pill(ColorOps::darken(C_CREAM, 0.08f));
    chip->style_disabled = pill(C_CREAM);
    chip->style_focus = engine::empty_style();
    chip->pressed.connect(this, [this] { _open("profile"); });
    engine::Control* chip_face = _face(chip, 58, 4);
    // The face is placed by hand: in a chip 80 high, the borders of 5 above and 9 below leave 5 to
    // 71, whose middle is 38, and 9 + 29 puts the face's centre there too.
    chip_face->set_position({11, 9});
    chip_face->set_size({58, 58});
    auto name = Hud::_label("", 32, C_INK, 0, C_INK);
    name->v_align = engine::VAlign::CENTER;
    name->ellipsis = true;
    name->max_lines = 1;
    chip_name = static_cast<engine::Label*>(chip->add_child(std::move(name)));
    chip_name->set_position({82, 0});
    // The width of 100 is only a starting value; _fit_chip replaces it with the measured width of
    // the name.
    chip_name->set_size({100, 80});

    auto tex = engine::load_texture(engine::data_path(LOGO_PATH));
    logo = root_ui->add<engine::ImageRect>(tex);
    logo->name = "logo";
    logo->stretch = engine::StretchMode::KEEP_ASPECT_CENTERED;
    logo->min_size = glm::vec2(0, MenuLayout::LOGO_MIN_H);

    buttons = root_ui->add<engine::VBox>();
    buttons->separation = 18;
    // The column itself ignores the pointer, so a finger in the gap between the two buttons can
    // still reach the stage.
    buttons->mouse_filter = engine::MouseFilter::IGNORE;
    start_button = _btn(buttons, "START GAME", C_GREEN, C_GREEN_D, 48, 128);
    start_button->pressed.connect(this, [this] { _start_game(); });
    options_button = _btn(buttons, "OPTIONS", C_BLUE, C_BLUE_D, 36, 96);
    options_button->pressed.connect(this, [this] { _open("options"); });

    auto h =
        Hud::_label("drag to rotate", 26, glm::vec4(1, 1, 1, 0.9f), 8, glm::vec4(0.1f, 0.2f, 0.3f, 0.6f));
    h->h_align = engine::HAlign::CENTER;
    hint = static_cast<engine::Label*>(root_ui->add_child(std::move(h)));
}

void MainMenu::_layout() {
    auto* ui = engine::Ui::current();
    // Nothing can be placed before the title exists or while no interface is current, so the call
    // does nothing then.
    if (!root_ui || !ui) return;
    MenuLayout::Input in;
    in.vp = ui->viewport_size();
    // On desktop the insets stay 0 and the chip's x stays 30, the defaults of Input.
    if (mobile_build()) {
        engine::Rect2 sa = ui->safe_area();
        glm::vec2 win = glm::vec2(ui->window_size());
        // The safe area in window points, as the insets are measured there.
        glm::vec2 a = ui->ui_to_window(sa.pos), b = ui->ui_to_window(sa.pos + sa.size);
        MenuLayout::mobile_insets(in, win, glm::vec4(a.x, a.y, b.x - a.x, b.y - a.y));
    }
    // The column is measured before the layout is computed, because the hint and the avatar's band
    // are placed from its top. Buttons of 128 and 96 with a gap of 18 make 242.
    in.buttons_h = buttons->combined_min_size().y;
    MenuLayout::Result r = MenuLayout::compute(in);
    last_layout = r;

    chip->set_position(r.chip_pos);
    // The limit must be stored before _fit_chip, which cuts the name's width to it.
    _chip_max = r.chip_limit;
    _fit_chip();
    logo->set_position(r.logo_pos);
    logo->set_size(r.logo_size);
    buttons->set_position(r.buttons_pos);
    buttons->set_size(r.buttons_size);
    hint->set_position(r.hint_pos);
    hint->set_size({r.hint_w, hint->combined_min_size().y});

    // The camera may not be built yet. Its position is set before look_at, which aims from where
    // the camera stands.
    if (cam) {
        cam->position = r.cam_pos;
        cam->look_at(r.cam_target);
    }
    // The cards keep their minimum height (known once the interface has laid out their wrapped texts):
    // EDIT PROFILE hangs from near the top, leaving room for the keyboard; the others are centred.
    for (auto& [key, card] : cards) {
        // Both sides hang on the middle, 300 to each side, so the card is 600 wide and a wider
        // minimum grows evenly left and right.
        card->anchor_left = card->anchor_right = 0.5f;
        card->offset_left = -300;
        card->offset_right = 300;
        card->grow_h = engine::Grow::BOTH;
        if (key == "edit") {
            card->anchor_top = card->anchor_bottom = 0.0f;
            // Equal top and bottom offsets give a height of zero, so the card's minimum height
            // alone sets its size and it grows downwards from 90 below the top inset.
            card->offset_top = card->offset_bottom = in.top + 90;
            card->grow_v = engine::Grow::END;
        } else {
            card->anchor_top = card->anchor_bottom = 0.5f;
            card->offset_top = card->offset_bottom = 0;
            card->grow_v = engine::Grow::BOTH;
        }
        card->pivot_at_center = true;
    }
}

// Sizes the chip around its name: 82 before the text and 26 after it. A name measuring 150 gives a
// chip of 258; with a limit of 100 it gives 208 and the label shortens the text with an ellipsis.
// Without a font the width counts as 0.
void MainMenu::_fit_chip() {
    if (!chip || !chip_name) return;
    float w = 0;
    if (auto f = chip_name->font()) w = f->measure(chip_name->text, float(chip_name->font_size()));
    // On a narrow screen the limit can fall below zero; the outer max keeps the width from going
    // negative.
    float tw = std::max(0.0f, std::min(w, _chip_max));
    chip_name->set_size({tw + 4, 80});
    chip->set_size({82 + tw + 26, 80});
    chip->min_size = glm::vec2(82 + tw + 26, 80);
}

// A press may start a turn only when no card is open, nothing is loading and no control lies under
// the point.
bool MainMenu::_stage_takes(glm::vec2 ui_pos) const {
    if (!open_key.empty() || loading) return false;
    auto* ui = engine::Ui::current();
    return ui && ui->control_at(ui_pos) == nullptr;
}

bool MainMenu::_on_stage_input(engine::InputEvent& ev) {
    auto* ui = engine::Ui::current();
    if (!ui) return false;
    // Gesture handlers see interface coordinates already.
    glm::vec2 pos = ev.position;
    float vp_w = ui->viewport_size().x;
    bool moved = false;
    switch (ev.type) {
        case engine::InputType::TOUCH:
            if (ev.pressed) {
                if (_stage_takes(pos)) turn.press(ev.finger);
            } else {
                // Release does not ask _stage_takes, so a finger lifted over a button still ends
                // its turn.
                turn.release(ev.finger);
            }
            break;
        case engine::InputType::DRAG: {
            glm::vec2 vel = ui->finger_velocity(ev.finger);
            moved = turn.drag(ev.finger, ev.relative.x, vel.x, vp_w);
            break;
        }
        // The mouse stands in for the first finger on desktop; touches SDL turned into mouse events
        // arrive as touches already.
        case engine::InputType::MOUSE_BUTTON:
            if (ev.from_touch || ev.button != engine::MOUSE_LEFT) break;
            if (ev.pressed) {
                if (_stage_takes(pos)) {
                    turn.press(0);
                    // Stamped at the press, so the first motion's speed is measured from here and
                    // not from some earlier drag.
                    _last_mouse_t = engine::clock().now();
                }
            } else {
                turn.release(0);
            }
            break;
        case engine::InputType::MOUSE_MOTION:
            // Motion counts only while finger 0 is tracked, so moving the mouse without a press on
            // the stage turns nothing.
            if (ev.from_touch || turn.finger != 0) break;
            {
                glm::vec2 rel = ev.relative;
                double now = engine::clock().now();
                // The floor of 1/240 s prevents a division by zero when two motions share a time,
                // and it caps the speed: 6 pixels within 1 ms count as 1440 pixels per second, not
                // 6000.
                double dt = std::max(now - _last_mouse_t, 1.0 / 240.0);
                _last_mouse_t = now;
                moved = turn.drag(0, rel.x, rel.x / dt, vp_w);
            }
            break;
        default:
            break;
    }
    if (moved && hint && !_hint_gone) {
        // Set before the fade starts, so later drags do not start a second one.
        _hint_gone = true;
        engine::Label* h = hint;
        engine::create_tween(h)
            .tween_property(h, &h->modulate.a, 0.0f, 0.4)
            .tween_callback([h] { h->hide(); }, h);
    }
    // False is returned even after a turn, so the avatar's drag never reports the event as used
    // up.
    return false;
}
