/*
 * Each popup takes the first hidden label, or a new child of the parent while fewer than ten
 * exist, and restarts its grow, rise and fade. The end of that animation hides the label, and
 * being hidden is what makes it free again. Coin value is gathered separately and handed out by
 * the frame call.
 */
#include "scene/PopupPool.h"

#include "engine/core/Tween.h"
#include "engine/text/Label3D.h"

engine::Label3D* PopupPool::show(glm::vec3 pos, const std::string& text, glm::vec4 col) {
    engine::Label3D* l = nullptr;
    for (engine::Label3D* c : labels)
        if (!c->visible) {
            l = c;
            break;
        }
    if (!l) {
        if (int(labels.size()) >= MAX_POPUPS || !_parent) return nullptr;
        l = _parent->add<engine::Label3D>();
        l->font = _font;
        l->font_size = 80;
        l->outline_size = 22;
        l->outline_color = {0.22f, 0.1f, 0.0f, 1.0f};
        l->pixel_size = 0.0065f;
        l->billboard = engine::Billboard::FACING;
        l->depth_test = false;
        l->render_priority = 10;
        l->cast_shadow = false;
        labels.push_back(l);
    }
    l->text = text;
    // The alpha of col is ignored: a reused label was left at 0 by its last fade, so it is put
    // back to 1 here.
    l->modulate = glm::vec4(glm::vec3(col), 1.0f);
    l->position = pos;
    l->scale = glm::vec3(0.4f);
    l->visible = true;
    engine::kill_tweens_of(l);
    engine::Tween& tw = engine::create_tween(l);
    tw.set_parallel(true);
    tw.tween_property(l, &l->scale, glm::vec3(1.0f), 0.25)
        .set_ease(engine::Ease::BACK, engine::EaseMode::OUT);
    tw.tween_property(l, &l->position, pos + glm::vec3(0.0f, 1.3f, 0.0f), 0.8)
        .set_ease(engine::Ease::CUBIC, engine::EaseMode::OUT);
    // This track ends last, at 0.5 + 0.35 = 0.85 s, so the chained callback hides the label only
    // once it is fully faded.
    tw.tween_property(l, &l->modulate.a, 0.0f, 0.35).set_delay(0.5);
    tw.chain();
    tw.tween_callback([l] { l->visible = false; }, l);
    return l;
}

std::optional<double> PopupPool::flush(double delta) {
    _timer += delta;
    // The timer also runs while no value waits, so the first coin after a pause shows at once.
    if (_value <= 0.0 || _timer < POPUP_EVERY) return std::nullopt;
    _timer = 0.0;
    double v = _value;
    _value = 0.0;
    return v;
}
