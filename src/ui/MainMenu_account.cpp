// The account screens at work: opening and closing cards, the refreshes from the account record, and the
// name, avatar, deletion and wallet requests. A reply may arrive after the menu has been left or rebuilt,
// so every callback reaches the menu through a weak handle and touches no control of a freed one.
#include <cctype>

#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Text.h"
#include "engine/core/Tween.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "ui/MainMenu.h"

using engine::Json;

namespace {
constexpr const char* NETWORK_TEXT = "Couldn't reach the server. Try again.";

// Deletes the look saved on this device. The reply handlers call it when the account behind that
// look has been deleted or merged, before they check whether the menu still exists, since the file
// outlives the menu.
void drop_look_cache() {
    engine::remove_file(engine::user_path(Game::LOOK_PATH));
}
}  // namespace

// ------------------------------------------------------------------------------------------------ tables

std::string MainMenu::_name_error(const std::string& word) {
    // Turns the error word of a name request into the line shown to the player. A word not listed
    // here, an empty one included, falls through to the network text.
    if (word == "name_length") return "Use 3 to 20 letters or numbers.";
    if (word == "name_chars") return "Only letters, numbers, spaces and . _ - please.";
    if (word == "name_not_allowed") return "That name isn't allowed. Try another one!";
    return NETWORK_TEXT;
}

// Unlike _name_error(), an unknown word here gives a general sign-in failure, and the network text
// has a word of its own. A timeout reads the same as a cancelled sign-in.
std::string MainMenu::_wallet_error(const std::string& word) {
    if (word == "identity_in_use") return "This wallet belongs to another profile.";
    if (word == "cancelled" || word == "timeout") return "Wallet sign-in was cancelled.";
    if (word == "network") return NETWORK_TEXT;
    if (word == "unavailable") return "No wallet app found.";
    return "Couldn't sign in with the wallet. Try again.";
}

Json MainMenu::_stats(const Json& account) {
    const Json* s = engine::jobj(engine::jget(account, "stats"));
    return s ? *s : Json::object();
}

// Uses the same four keys that _refresh_profile() reads from the account's stats, so either object
// can fill the card. Pets and biomes are counts, not lists.
Json MainMenu::_local_stats() {
    const Game& g = game();
    return Json{{"total", g.total},
                {"rebirths", g.rebirths},
                {"pets", g.pets.size()},
                {"biomes", g.unlocked_biomes.size()}};
}

std::string MainMenu::_since_text(const Json& account) {
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string out;
    // A missing date reads as 0 and is skipped. For example, 1700000000 falls in November 2023
    // (UTC), month 11 picks index 10, and the line is "Playing since Nov 2023".
    double joined = engine::jreal(account, "joined", 0.0);
    // Later than any calendar year we print: a wild value is no date at all.
    if (joined > 0 && joined < 253402300800.0) {
        engine::UtcParts p = engine::utc_parts(int64_t(joined));
        out = engine::strf("Playing since %s %d", MONTHS[(p.month - 1) % 12], int(p.year));
    }
    // The two parts are independent: either may stand alone, the blanks are added only between
    // them, and with neither the result is empty.
    if (engine::jstr(account, "name_source", "") == "skr") {
        if (!out.empty()) out += "   ";
        out += ".skr name";
    }
    return out;
}

std::string MainMenu::_trim(const std::string& s) {
    // The text kept is the half-open range from a to b. For "  Ann " a stops at 2 and b at 5, so
    // three characters remain; an all-blank string ends with a equal to b and gives "". The casts
    // are needed because isspace() is undefined for negative values, which the bytes of non-ASCII
    // letters can be where char is signed.
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// ------------------------------------------------------------------------------------------------ cards

void MainMenu::_open(const std::string& key) {
    // An unknown key, or a call before the cards are built, changes nothing. That matters for the
    // developer switch, which passes its text on unchecked.
    auto it = cards.find(key);
    if (it == cards.end() || !modal) return;
    modal->show();
    // Cards replace each other directly: moving from PROFILE to EDIT PROFILE needs no _close() in
    // between, and one card at most is visible.
    for (auto& [k, c] : cards) c->visible = k == key;
    open_key = key;
    // Each card drops what its last visit left behind, such as an old deletion error.
    if (key == "delete") {
        delete_status->text.clear();
        delete_status->color = C_BAD;
    } else if (key == "profile") {
        _refresh_profile();
        // The card is filled from the record already held, and only then is a fresh one requested,
        // so it never waits empty for the reply.
        net().refresh_me();
    } else if (key == "edit") {
        name_status->text.clear();
        // custom_name may be missing or not a string. Both count as empty, and the field then
        // starts from the displayed name.
        const Json* custom = engine::jget(net().account, "custom_name");
        std::string text = custom && custom->is_string() ? custom->get<std::string>() : "";
        name_field->set_text(text.empty() ? net().display_name() : text);
        // Comes after set_text(): its own prefill acts only on an empty field, so the text chosen
        // above stays. It also sets whether the field and buttons can be used.
        _refresh_name();
    }
    _layout();
    engine::PanelContainer* card = it->second;
    card->pivot_at_center = true;
    card->scale = glm::vec2(0.85f);
    // Must come before the new tween is made. A card reopened within 0.18 seconds would otherwise
    // have two tweens writing its scale, and a kill afterwards would stop the new one too.
    engine::kill_tweens_of(card);
    engine::create_tween(card)
        .tween_property(card, &card->scale, glm::vec2(1.0f), 0.18)
        .set_ease(engine::Ease::BACK, engine::EaseMode::OUT);
}

void MainMenu::_close() {
    // The null checks let this run before the title and the cards exist. Only the modal is hidden;
    // the card keeps its visible flag, which the next _open() sets anew.
    if (name_field) name_field->release_focus();
    if (modal) modal->hide();
    open_key.clear();
    if (logo) logo->show();
    if (buttons) buttons->show();
    _layout();
}

// ------------------------------------------------------------------------------------------------ refreshes

void MainMenu::_refresh_name() {
    std::string nm = net().display_name();
    bool signed_in = _signed_in();
    // Without a name the chip tells why: networking is on but no name has come yet, or it is off.
    if (nm.empty()) nm = net().enabled() ? "Connecting..." : "Offline";
    if (chip_name) chip_name->text = nm;
    if (profile_name) profile_name->text = nm;
    // One seed goes to every face, so chip and cards show the same avatar.
    int64_t seed = net().avatar();
    for (size_t i = 0; i < faces.size(); ++i) _set_face_seed(faces[i], seed);
    _refresh_profile();
    if (save_button) save_button->disabled = !signed_in;
    if (avatar_button) avatar_button->disabled = !signed_in;
    if (name_field) {
        name_field->editable = signed_in;
        // Fills the field only when it is empty and without focus, so a refresh that arrives while
        // the player is typing, or has just cleared the field, does not put text in it.
        if (signed_in && name_field->text().empty() && !name_field->has_focus()) name_field->set_text(nm);
    }
    _fit_chip();
    _refresh_wallet();
}

void MainMenu::_refresh_profile() {
    const Json& acc = net().account;
    if (faces.size() > 1) _set_face_seed(faces[1], net().avatar());
    // Offline there is no account record: the numbers are the saved progress's.
    Json st = net().enabled() ? _stats(acc) : _local_stats();
    // The indices follow the order of STATS in _build_profile_card(); before that card is built
    // the vector is empty and the block is skipped. An account without stats shows 0, 0, 0 and 1
    // biome, since biomes defaults to 1. Its bounds keep the value within an int.
    if (stat_values.size() == 4) {
        stat_values[0]->text = Game::fmt(engine::jreal(st, "total", 0.0));
        stat_values[1]->text = std::to_string(engine::jint(st, "rebirths", 0));
        stat_values[2]->text = std::to_string(engine::jint(st, "pets", 0));
        stat_values[3]->text = engine::strf("%d / %d", int(engine::jint(st, "biomes", 1, -1000000, 1000000)),
                                            int(game().BIOMES.size()));
    }
    if (since) since->text = _since_text(acc);
}

void MainMenu::_refresh_wallet() {
    // Null when no wallet is available. The line and the button are made together with the box, so
    // this one test covers them.
    if (!wallet_box) return;
    bool linked = net().has_identity("solana");
    wallet_line->text = linked ? "Wallet: " + net().identity_display("solana")
                               : "Connect a Solana wallet to keep your progress safe and play on any device.";
    wallet_button->text = linked ? "REFRESH WALLET" : "CONNECT WALLET";
    const Json& a = net().account;
    bool has_account = a.is_object() && !a.empty();
    // Also undoes the disabling done by _connect_wallet(). A refresh may land here in the middle
    // of a request, which is why busy() is part of the test.
    wallet_button->disabled = !has_account || wallet().busy();
}

void MainMenu::_refresh_toggle(const std::string& key) {
    auto it = toggles.find(key);
    if (it == toggles.end()) return;
    auto s = game().settings.find(key);
    // A setting that was never stored counts as off, the same reading the button's press handler
    // uses.
    bool on = s != game().settings.end() && s->second;
    engine::Button* b = it->second;
    b->text = on ? "ON" : "OFF";
    Hud::_style_button(b, on ? C_GREEN : C_GREY, on ? C_GREEN_D : C_GREY_LIP, 30);
}

void MainMenu::_status(const std::string& text, bool good) {
    if (!name_status) return;
    name_status->text = text;
    name_status->color = good ? C_GOOD : C_BAD;
}

void MainMenu::_wallet_msg(const std::string& text, bool good) {
    if (!wallet_status) return;
    wallet_status->text = text;
    wallet_status->color = good ? C_GOOD : C_BAD;
    // An empty text hides the line, so it takes no room in the card.
    wallet_status->visible = !text.empty();
}

// ------------------------------------------------------------------------------------------------ requests

void MainMenu::_save_name() {
    if (!name_field) return;
    std::string t = _trim(name_field->text());
    // Counts characters, not bytes: "Zoë" has 3 and passes although it takes 4 bytes. Only the
    // minimum is checked here; the field itself limits the length to 20, and refusals for
    // characters or wording come back as error words.
    if (engine::utf8_length(t) < 3) {
        _status(_name_error("name_length"), false);
        return;
    }
    if (t == net().display_name()) {
        _status("That's already your name!", true);
        return;
    }
    save_button->disabled = true;
    _status("Saving...", true);
    engine::Weak<MainMenu> self(this);
    // The name travels as a JSON string value, whatever it holds.
    net().set_custom_name(t, [self](bool ok, const std::string& error) {
        // Tracked before the weak handle is tested, so the result is counted even if the player
        // has left the menu.
        analytics().track("name_change", Json{{"ok", ok}, {"error", error}});
        MainMenu* m = self.get();
        if (!m) return;
        // Not simply enabled again: the sign-in may have ended while the request was under way.
        m->save_button->disabled = !_signed_in();
        if (ok) {
            m->name_field->release_focus();
            m->_status("Saved!", true);
        } else {
            m->_status(_name_error(error), false);
        }
    });
}

void MainMenu::_reroll_avatar() {
    analytics().track("avatar_reroll");
    avatar_button->disabled = true;
    engine::Weak<MainMenu> self(this);
    // Success shows no message and touches no face here. The seed reaches the faces through
    // _refresh_name(), which ready() connects to account_changed.
    net().reroll_avatar([self](bool ok) {
        MainMenu* m = self.get();
        if (!m) return;
        m->avatar_button->disabled = !_signed_in();
        if (!ok) m->_status(NETWORK_TEXT, false);
    });
}

void MainMenu::_delete_profile() {
    analytics().track("profile_delete");
    // Sent out before the deletion is requested instead of being left in the queue.
    analytics().flush();
    const Json& a = net().account;
    if (!(a.is_object() && !a.empty())) {
        delete_status->text = "You're offline - try again later.";
        delete_status->color = C_BAD;
        return;
    }
    delete_button->disabled = true;
    delete_status->text.clear();
    engine::Weak<MainMenu> self(this);
    net().delete_account([self](bool ok) {
        // The account is gone whether or not this menu still stands: so is its look.
        if (ok) drop_look_cache();
        MainMenu* m = self.get();
        if (!m) return;
        m->delete_button->disabled = false;
        if (!ok) {
            m->delete_status->text = "Couldn't delete it - check your connection and try again.";
            m->delete_status->color = C_BAD;
            return;
        }
        m->delete_status->color = C_GOOD;
        m->delete_status->text = "Profile deleted. Starting fresh!";
        m->_reload_later();
    });
}

void MainMenu::_connect_wallet() {
    if (!wallet_button) return;
    wallet_button->disabled = true;
    _wallet_msg("Check your wallet...", true);
    engine::Weak<MainMenu> self(this);
    net().connect_wallet("link", [self](const Json& result) {
        // Missing fields read as a failure with an empty error, which _wallet_error() turns into
        // its general text.
        bool ok = engine::jbool(result, "ok", false);
        bool merged = engine::jbool(result, "merged", false);
        std::string error = engine::jstr(result, "error", "");
        analytics().track("wallet_connect",
                          Json{{"ok", ok},
                               {"error", error},
                               {"merged", merged},
                               {"skr", engine::jstr(net().account, "name_source", "") == "skr"}});
        // Only a merge drops the saved look and, further down, reloads the menu. A plain link
        // keeps the current profile.
        if (ok && merged) drop_look_cache();
        MainMenu* m = self.get();
        if (!m) return;
        // Sets the button and the wallet line from the new state whatever the outcome, so a failed
        // attempt can be repeated.
        m->_refresh_wallet();
        if (!ok) {
            m->_wallet_msg(_wallet_error(error), false);
        } else if (merged) {
            m->_wallet_msg("Wallet connected! Loading your profile...", true);
            m->_reload_later();
        } else {
            m->_wallet_msg("Wallet connected!", true);
        }
    });
}
