/*
 * Shows a player's profile and lets the user report or block them, or go to the outfit screen when
 * the profile is their own. open() fills in what is known locally and asks the server for the
 * rest; on_profile() completes the card when the answer comes. Reports and blocks also go out as
 * messages, with on_report() and on_blocks() bringing the card up to date later. As answers can
 * arrive after the card has closed or moved to another player, they are matched by sid. process()
 * redoes the layout and turns the figure on each visible frame.
 */
#include "ui/ProfileCard.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "actors/Pet.h"
#include "actors/Player.h"
#include "engine/core/Format.h"
#include "engine/core/Tween.h"
#include "engine/ui/Ui.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/AvatarFace.h"
#include "ui/Hud.h"
#include "ui/Inventory.h"
#include "ui/InventoryStage.h"

using engine::Color;
using engine::Json;
using glm::vec2;

// The first string goes into the report message, the second is the button's caption.
const ProfileCard::Reason ProfileCard::REASONS[4] = {{"name", "Inappropriate name"},
                                                     {"cheating", "Cheating / hacking"},
                                                     {"harassment", "Harassment / bad behaviour"},
                                                     {"other", "Something else"}};
// Used when a report was sent without a known account id. Both tables are static, so they outlast
// any single card.
std::map<int64_t, bool> ProfileCard::reported;
std::set<std::string> ProfileCard::reported_accounts;

namespace {

// The parent owns the new label; the returned pointer is only for further styling and updates.
engine::Label* text(engine::Control* parent, const std::string& t, int size, Color col, bool body = false) {
    auto* l = parent->add<engine::Label>(t);
    l->theme.font = body ? UIKit::body_font() : UIKit::title_font();
    l->theme.font_size = size;
    l->color = col;
    return l;
}

}  // namespace

ProfileCard::ProfileCard() {
    visible = false;
    set_anchors_preset(engine::Preset::FULL_RECT);
    theme.font = UIKit::title_font();
    theme.font_size = 30;
    dim = add<engine::Dim>(Color(0, 0, 0, 0.5f));
    dim->set_anchors_preset(engine::Preset::FULL_RECT);
    dim->close_requested.connect(this, [this] { close(); });

    card = add<engine::PanelContainer>(UIKit::card());
    // No minimum height is set: the content decides it, and process() reads the result each frame.
    card->min_size = vec2(W, 0);
    auto* col = card->add<engine::VBox>();
    col->separation = 12;

    auto* head = col->add<engine::HBox>();
    head->separation = 14;
    face = head->add<AvatarFace>();
    face->min_size = vec2(84);
    face->size_flags_v = engine::SIZE_SHRINK_CENTER;
    auto* who = head->add<engine::VBox>();
    who->size_flags_h = engine::SIZE_EXPAND_FILL;
    who->size_flags_v = engine::SIZE_SHRINK_CENTER;
    auto* name_row = who->add<engine::HBox>();
    name_label = text(name_row, "", 34, Color(1));
    name_label->outline_size = 8;
    name_label->outline_color = UIKit::NAVY;
    name_label->ellipsis = true;
    name_label->size_flags_h = engine::SIZE_EXPAND_FILL;
    name_label->min_size = vec2(60, 0);
    badge = text(name_row, " VIP ", 30, UIKit::GOLD);
    badge->outline_size = 6;
    badge->outline_color = UIKit::NAVY;
    badge->visible = false;
    sub_label = text(who, "", 20, UIKit::NAVY_SOFT, true);
    auto close_btn = UIKit::round_button("close", 70, UIKit::CREAM);
    close_btn->size_flags_v = engine::SIZE_SHRINK_CENTER;
    close_btn->pressed.connect(this, [this] { close(); });
    head->add_child(std::move(close_btn));

    auto* mid = col->add<engine::HBox>();
    mid->separation = 12;
    auto* frame =
        mid->add<engine::PanelContainer>(UIKit::box(ColorOps::hex("8fd0ff"), UIKit::NAVY, 5, 22, 5));
    frame->min_size = vec2(250, 300);
    preview_frame = frame;
    preview = frame->add<InventoryStage>();
    preview->place_camera(glm::vec3(0, 1.9f, 8.2f), glm::vec3(0, 1.25f, 0));
    figure = preview->holder->add<Player>();
    figure->showcase = true;
    figure->custom_look = true;
    auto* stats = mid->add<engine::PanelContainer>(UIKit::box(UIKit::CREAM_D, UIKit::NAVY, 4, 18, 12));
    stats->size_flags_h = engine::SIZE_EXPAND_FILL;
    auto* rows = stats->add<engine::VBox>();
    rows->separation = 10;
    rows->alignment = engine::BoxAlign::CENTER;
    static const char* ICONS[5] = {"coin", "rebirth", "pet", "portal", "magnet"};
    // The order of icons and captions must match the indices _set_stats() writes to stat_values.
    static const char* CAPTIONS[5] = {"Coins collected", "Rebirths", "Pets", "Biomes", "Magnet"};
    for (int i = 0; i < 5; ++i) {
        auto* row = rows->add<engine::HBox>();
        row->separation = 8;
        row->add_child(UIKit::icon_rect(ICONS[i], 34));
        auto* capt = text(row, CAPTIONS[i], 18, UIKit::NAVY_SOFT, true);
        capt->size_flags_h = engine::SIZE_EXPAND_FILL;
        capt->size_flags_v = engine::SIZE_SHRINK_CENTER;
        stat_values[i] = text(row, "-", 22, UIKit::NAVY);
        stat_values[i]->h_align = engine::HAlign::RIGHT;
        stat_values[i]->size_flags_v = engine::SIZE_SHRINK_CENTER;
    }

    action_btn = col->add<engine::Button>("REPORT PLAYER");
    action_btn->min_size = vec2(0, 84);
    action_btn->pressed.connect(this, [this] {
        if (!action_btn->disabled) _act();
    });

    report_box = col->add<engine::VBox>();
    report_box->separation = 8;
    report_box->visible = false;
    auto* q = text(report_box, "Why are you reporting this player?", 24, UIKit::NAVY);
    q->h_align = engine::HAlign::CENTER;
    for (const Reason& r : REASONS) {
        auto* b = report_box->add<engine::Button>(r.text);
        UIKit::style_button(b, UIKit::CREAM, UIKit::NAVY, 24);
        b->font_color = b->font_hover_color = b->font_pressed_color = UIKit::NAVY;
        b->outline_size = 0;
        b->min_size = vec2(0, 60);
        // Captured by value below, since this local is gone by the time the button is pressed.
        std::string wire = r.wire;
        b->pressed.connect(this, [this, wire] { _send_report(wire); });
    }

    block_btn = col->add<engine::Button>("BLOCK PLAYER");
    block_btn->min_size = vec2(0, 72);
    block_btn->pressed.connect(this, [this] { _block(); });

    status = text(col, "", 20, UIKit::NAVY_SOFT, true);
    status->autowrap = true;
    status->h_align = engine::HAlign::CENTER;
    status->visible = false;
}

// Offline, any sid counts as the user's own, so the card then shows local data and offers no
// report or block.
bool ProfileCard::mine() const {
    const Net& n = net();
    return sid == n.sid || !n.is_online();
}

void ProfileCard::open(int64_t player_sid) {
    // Set before anything else, because mine() and the refresh below decide by it.
    sid = player_sid;
    show();
    move_to_front();
    analytics().track("profile_open", {{"own", mine()}});
    const bool own = mine();
    // An account id left from the last player would make _is_reported() answer for the wrong
    // person. Until the reply brings a new one, the sid is used.
    _account.clear();
    report_box->visible = false;
    status->text = "";
    name_label->text = own ? net().display_name() : "...";
    sub_label->text = "";
    badge->visible = false;
    for (auto* v : stat_values) v->text = "-";
    face->seed = own ? net().avatar() : 0;
    // The user's own data needs no server, so it appears at once and also works offline; online,
    // the reply later overwrites it.
    if (own) _show_own();
    _refresh_button();
    if (net().is_online()) net().send({{"t", "pf"}, {"sid", sid}});
    _pop = true;
    card->pivot_at_center = true;
    card->scale = vec2(0.85f);
    // Stops an earlier pop whose callback would clear _pop in the middle of this one.
    engine::kill_tweens_of(this);
    auto& tw = engine::create_tween(this);
    tw.tween_property(this, &card->scale, vec2(1.0f), 0.2)
        .set_ease(engine::Ease::BACK, engine::EaseMode::OUT);
    tw.tween_callback([this] { _pop = false; }, this);
}

void ProfileCard::close() {
    hide();
}

// A look that is not an array of at least four entries is replaced by zeros and an empty pet list.
void ProfileCard::_set_look(const Json& look, int64_t magnet, int64_t bag) {
    const Game& g = game();
    figure->set_remote_look(look.is_array() && look.size() >= 4 ? look
                                                                : Json::array({0, 0, 0, 0, Json::array()}));
    // Clamped in 64 bits before narrowing, so a huge number cannot wrap into a valid index. With
    // five magnets 99 becomes 4 and -7 becomes -1; an empty table leaves only -1.
    figure->magnet_idx = int(std::clamp<int64_t>(magnet, -1, int64_t(g.MAGNETS.size()) - 1));
    figure->bag_idx = int(std::clamp<int64_t>(bag, -1, int64_t(g.BACKPACKS.size()) - 1));
    figure->refresh_look();
    figure->refresh_magnet();
    figure->refresh_pack();
    Pet::sync(figure, figure->pet_ids, preview->rt);
}

// Packs the local game state into the same array layout that profile messages use, so _set_look()
// serves both. The order hat, shoes, shirt, pants, pets therefore matters.
void ProfileCard::_show_own() {
    const Game& g = game();
    Json pets = Json::array();
    for (int t : g.pet_pos_types()) pets.push_back(t);
    _set_look(Json::array({g.hat, g.shoes, g.shirt, g.pants, pets}), g.magnet, g.bag_tier);
    _set_stats(g.total, g.rebirths, int64_t(g.pets.size()), int64_t(g.unlocked_biomes.size()), g.magnet);
}

void ProfileCard::_set_stats(double total, int64_t rebirths, int64_t pets, int64_t biomes, int64_t magnet) {
    const Game& g = game();
    stat_values[0]->text = Game::fmt(total);
    stat_values[1]->text = engine::strf("%lld", (long long)rebirths);
    stat_values[2]->text = engine::strf("%lld", (long long)pets);
    stat_values[3]->text = engine::strf("%lld / %d", (long long)biomes, int(g.BIOMES.size()));
    // A negative tier means no magnet and reads "Bare hands". The upper bound only makes the
    // narrowing to int harmless.
    const int tier = int(std::clamp<int64_t>(magnet, -1, 1 << 30));
    stat_values[4]->text = tier < 0 ? "Bare hands" : g.magnet_def(tier).name;
}

// Turns Unix seconds into a month and year in UTC: 1700000000 gives "Playing since Nov 2023". Zero
// or less counts as unknown and gives an empty string.
std::string ProfileCard::_since(int64_t joined) {
    if (joined <= 0) return "";
    static const char* MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The cap of 2^40 seconds keeps the year, some 35,000 years on, well within tm_year's int.
    std::time_t t = std::time_t(std::min<int64_t>(joined, int64_t(1) << 40));
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return "";
    return engine::strf("Playing since %s %d", MONTHS[tm.tm_mon % 12], tm.tm_year + 1900);
}

void ProfileCard::on_profile(const Json& msg) {
    // If the user opens player 5 and then player 8, a late answer for 5 is dropped here.
    if (!visible || engine::jint(msg, "sid", -2) != sid) return;
    const Json* p = engine::jobj(msg, "p");
    // No profile object means the player is gone, so there is nobody to report or block. The next
    // open() brings the buttons back through _refresh_button().
    if (!p) {
        status->text = "This player has left.";
        action_btn->visible = false;
        block_btn->visible = false;
        return;
    }
    // Stored before the refresh at the end, which looks up the reported state by this id.
    _account = engine::jstr(p, "id", "");
    name_label->text = engine::jstr(p, "name", "");
    face->seed = engine::jint(p, "avatar", 0);
    std::vector<std::string> parts;
    if (mine()) parts.push_back("That's you!");
    std::string since = _since(engine::jint(p, "joined", 0));
    if (!since.empty()) parts.push_back(since);
    std::string sub;
    for (size_t i = 0; i < parts.size(); ++i) sub += (i ? "   " : "") + parts[i];
    sub_label->text = sub;
    badge->visible = engine::jbool(p, "vip", false);
    const Json* look = engine::jget(p, "look");
    _set_look(look ? *look : Json::array({0, 0, 0, 0, Json::array()}), engine::jint(p, "magnet", -1),
              engine::jint(p, "bag", -1));
    _set_stats(engine::jreal(p, "total", 0.0), engine::jint(p, "rebirths", 0), engine::jint(p, "pets", 0),
               engine::jint(p, "biomes", 1), engine::jint(p, "magnet", -1));
    _refresh_button();
}

// Once the account id is known it alone decides, so a reported player who returns under a new sid
// still shows as reported.
bool ProfileCard::_is_reported() const {
    if (!_account.empty()) return reported_accounts.count(_account) > 0;
    auto it = reported.find(sid);
    return it != reported.end() && it->second;
}

void ProfileCard::_refresh_button() {
    const bool own = mine();
    block_btn->visible = !own && net().is_online();
    auto bit = blocked_sids.find(int(sid));
    // A missing entry and one set to false both mean not blocked.
    const bool blocked = bit != blocked_sids.end() && bit->second;
    block_btn->text = blocked ? "UNBLOCK" : "BLOCK PLAYER";
    if (blocked)
        UIKit::style_button(block_btn, UIKit::GREY, UIKit::GREY_D, 26);
    else
        UIKit::style_button(block_btn, UIKit::NAVY_SOFT, UIKit::NAVY, 26);
    // Undoes what an earlier player may have left: hidden after a departure, or disabled after a
    // report. The branches below then only set what differs.
    action_btn->visible = true;
    action_btn->disabled = false;
    if (own) {
        action_btn->text = "CHANGE OUTFIT";
        UIKit::style_button(action_btn, UIKit::BLUE, UIKit::BLUE_D, 30);
    } else if (_is_reported()) {
        action_btn->text = "REPORTED";
        action_btn->disabled = true;
        UIKit::style_button(action_btn, UIKit::GREY, UIKit::GREY_D, 30);
    } else {
        action_btn->text = "REPORT PLAYER";
        UIKit::style_button(action_btn, UIKit::RED, UIKit::RED_D, 30);
    }
}

// On the user's own card the button leads to the inventory, with the shirt kind chosen before it
// opens. On another player's card it folds the list of reasons in or out.
void ProfileCard::_act() {
    if (mine()) {
        close();
        if (hud) {
            if (hud->inventory) hud->inventory->kind = "shirt";
            hud->open_inventory();
        }
        return;
    }
    report_box->visible = !report_box->visible;
}

void ProfileCard::_send_report(const std::string& reason) {
    if (!net().is_online()) {
        status->text = "You're offline - try again later.";
        return;
    }
    net().send({{"t", "rp"}, {"sid", sid}, {"reason", reason}});
    // Keeps the account id that belonged to this sid when the report was sent; by the time the
    // answer comes, _account may be another player's.
    _report_accounts[sid] = _account;
    analytics().track("report", {{"reason", reason}});
    report_box->visible = false;
    status->text = "Sending...";
}

// A success is recorded even if the card is closed or shows someone else; only the texts and the
// button depend on it still showing that player.
void ProfileCard::on_report(const Json& msg) {
    const int64_t rsid = engine::jint(msg, "sid", -2);
    const bool shown = visible && rsid == sid;
    if (engine::jbool(msg, "ok", false)) {
        auto it = _report_accounts.find(rsid);
        if (it != _report_accounts.end() && !it->second.empty())
            reported_accounts.insert(it->second);
        else
            reported[rsid] = true;
        if (shown) {
            status->text = "Thanks! We'll take a look.";
            _refresh_button();
        }
        return;
    }
    // A failure changes no stored state, so it matters only to a card that can display it.
    if (!shown) return;
    const std::string err = engine::jstr(msg, "err", "");
    if (err == "too_many_reports")
        status->text = "You've sent a lot of reports today - try again tomorrow.";
    else if (err == "not_found")
        status->text = "This player has left.";
    else
        status->text = "Couldn't send the report - try again.";
}

void ProfileCard::_block() {
    if (!net().is_online()) {
        status->text = "You're offline - try again later.";
        return;
    }
    auto bit = blocked_sids.find(int(sid));
    // The state being asked for, the opposite of the current one: a player with no entry gives
    // true.
    const bool on = !(bit != blocked_sids.end() && bit->second);
    net().send({{"t", "blk"}, {"sid", sid}, {"on", on}});
    analytics().track("block", {{"on", on}});
    // This method only reads blocked_sids. The button keeps its caption until a refresh, such as
    // the one in on_blocks().
    status->text = on ? "Blocked: you won't see their name or emotes." : "Unblocked.";
}

void ProfileCard::on_blocks() {
    if (visible) _refresh_button();
}

void ProfileCard::process(double dt) {
    if (!visible) return;
    // Other methods only set the text; an empty one hides the label here so it takes no room in
    // the column.
    status->visible = !status->text.empty();
    const vec2 screen = ui() ? ui()->viewport_size() : vec2(720, 1280);
    // Measured each frame because the card grows and shrinks with the reason list and the status
    // line.
    const vec2 cs = card->combined_min_size();
    card->set_anchors_preset(engine::Preset::TOP_LEFT);
    if (!_pop) {
        // Shrinks to leave 12 px on each side, never enlarging. A 640 x 1000 card on a 480 x 1280
        // screen gets 456 / 640 = 0.71. The pivot is the top left corner, so the scaled size is
        // what gets centred.
        const float k = std::min({1.0f, (screen.x - 24) / cs.x, (screen.y - 24) / cs.y});
        card->pivot_at_center = false;
        card->pivot = vec2(0);
        card->scale = vec2(k);
        const vec2 at = glm::floor((screen - cs * k) * 0.5f);
        card->set_offsets(at.x, at.y, at.x + cs.x, at.y + cs.y);
    } else {
        // During the pop the tween scales about the card's centre, so the unscaled size is centred
        // instead.
        const vec2 at = glm::floor((screen - cs) * 0.5f);
        card->set_offsets(at.x, at.y, at.x + cs.x, at.y + cs.y);
    }
    preview_yaw += preview->take_turn();
    _drag = preview->dragging;
    _spin = preview->spin;
    if (!_drag) {
        // The constant 0.35 rad/s keeps the figure turning when the flick has died away. The flick
        // itself fades to about 37% in 0.4 s, and is written back so the next frame goes on from
        // there.
        preview_yaw += (_spin + 0.35f) * float(dt);
        _spin *= float(std::exp(-2.5 * dt));
        preview->spin = _spin;
    }
    if (figure->model) figure->model->rotation.y = preview_yaw;
}
