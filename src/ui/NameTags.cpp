#include "ui/NameTags.h"

#include <algorithm>

#include "actors/Player.h"
#include "engine/render/Node3D.h"
#include "engine/ui/Ui.h"
#include "ui/SceneRoot.h"

const std::vector<NameTags::Tag>& NameTags::_tags() const {
    std::vector<Tag>& out = _out;
    out.clear();
    if (!main || !main->player || !main->cam) return out;
    const glm::vec3 me = main->player->global_position();
    // Squared distances only: the list is rebuilt from every other player each frame.
    std::vector<Cand>& cands = _cands;
    cands.clear();
    for (const auto& [sid, p] : main->remotes) {
        if (!p || !p->shown || p->blocked) continue;
        const glm::vec3 d = p->global_position() - me;
        const float d2 = glm::dot(d, d);
        if (d2 < MAX_DIST * MAX_DIST) cands.push_back({d2, cands.size(), p});
    }
    // Equal distances keep the players' order (a stable sort would ask for a buffer each frame).
    std::sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) {
        return a.d2 < b.d2 || (a.d2 == b.d2 && a.order < b.order);
    });
    const size_t n = std::min(cands.size(), size_t(MAX_NAMES));
    const glm::vec2 view = ui() ? ui()->viewport_size() : size();
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 anchor = cands[i].p->global_position() + glm::vec3(0, 2.6f, 0);
        // Behind the camera: dropped, yet it still counts toward the ten.
        if (main->cam->is_position_behind(anchor)) continue;
        const glm::vec2 at = main->cam->project(anchor, view);
        const float w = font ? font->measure(cands[i].p->display_name, SIZE) : 0.0f;
        out.push_back({cands[i].p->display_name, at - glm::vec2(w * 0.5f, 0.0f)});
    }
    return out;
}

void NameTags::draw(engine::Canvas& c) {
    if (!font) return;
    const std::vector<Tag>& tags = _tags();
    // Every outline before any text, so no outline covers another tag's letters.
    for (const Tag& t : tags)
        c.draw_string_outline(font, t.baseline, t.text, SIZE, 7, engine::Color(0.15f, 0.08f, 0.02f, 0.9f));
    engine::TextStyle st;
    st.color = engine::Color(1, 1, 1, 0.95f);
    for (const Tag& t : tags) c.draw_string(font, t.baseline, t.text, SIZE, st);
}
