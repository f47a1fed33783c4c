// End-to-end: the menu scene against the real stand-in server on a free loopback port. The menu signs in
// as a guest; the player opens PROFILE and EDIT PROFILE with the pointer, types a new name into the real
// text field with key events and presses Enter; the server then holds that name.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "../ui/MainMenuFixture.h"
#include "AccountStore.h"
#include "ChildProcess.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/platform/Input.h"

using namespace menutest;

namespace {

constexpr double LIMIT = 60.0;  // wall-clock guard against a hang, never reached by a working run

std::string server_exe() {
    return engine::exe_dir() + "../tools/devserver/quillory-devserver";
}

class MenuRenameTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        fs::create_directories(dir / "server");
        ASSERT_TRUE(server.start({server_exe(), "--port", "0", "--data", (dir / "server").string()}));
        static const std::regex LISTEN(R"(listening on 127\.0\.0\.1:(\d+))");
        std::smatch m;
        ASSERT_TRUE(server.read_until([&] { return std::regex_search(server.out, m, LISTEN); }, LIMIT))
            << server.err;
        std::string port = m[1].str();
        engine::set_env("QUILLORY_NO_ANALYTICS", "1");
        engine::set_env("QUILLORY_API", "http://127.0.0.1:" + port);
        engine::set_env("QUILLORY_WS", "ws://127.0.0.1:" + port + "/play");
    }
    void TearDown() override {
        server.signal(SIGTERM);
        server.wait(LIMIT);
        MenuFixture::TearDown();
    }

    // Frames until done() or the wall-clock guard runs out.
    bool pump_until(const std::function<bool()>& done) {
        auto t0 = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > LIMIT)
                return false;
            frame();
        }
        return true;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // A left click at the centre of a control, as the window would report it.
    void click(engine::Control* c) {
        ASSERT_NE(c, nullptr);
        glm::vec2 p = ui->ui_to_window(c->global_rect().center());
        engine::input().mouse_motion(p);
        engine::input().mouse_button(engine::MOUSE_LEFT, true, p);
        frames(1);
        engine::input().mouse_button(engine::MOUSE_LEFT, false, p);
        frames(2);
    }
    void type(const std::string& text) {
        engine::InputEvent ev;
        ev.type = engine::InputType::TEXT;
        ev.text = text;
        engine::input().push(ev);
        frames(1);
    }
    void key(int scancode) {
        engine::input().key(scancode, true);
        frames(1);
        engine::input().key(scancode, false);
        frames(1);
    }

    // The stand-in's record of the account with this id.
    Json stored(const std::string& id) {
        AccountStore store;  // a second reader of the server's database
        if (!store.open((dir / "server").string())) return Json();
        const DevAccount* a = store.by_id(id);
        return a ? Json{{"name", a->name}, {"custom_name", a->custom_name}} : Json();
    }

    ChildProcess server;
};

TEST_F(MenuRenameTest, TheMenuSignsInAsAGuestAndTheTypedNameIsWhatTheServerStores) {
    start(false, true);
    attach_ui();
    host->change_scene(MainMenu::SCENE);
    ASSERT_TRUE(pump_until([&] { return menu() && !net().account.empty(); })) << server.err;
    frames(2);
    MainMenu* m = menu();
    std::string guest = net().display_name();
    ASSERT_FALSE(guest.empty());
    EXPECT_EQ(m->chip_name->text, guest);
    std::string id = engine::jstr(net().account, "id", "");
    ASSERT_FALSE(id.empty());

    click(m->chip);
    ASSERT_EQ(m->open_key, "profile");
    click(static_cast<engine::Control*>(m->cards["profile"]->find("edit_name")));
    ASSERT_EQ(m->open_key, "edit");
    frames(2);  // the card's pop settles
    pump_until([&] { return m->cards["edit"]->scale.x >= 1.0f; });
    click(m->name_field);
    ASSERT_TRUE(m->name_field->has_focus());
    EXPECT_EQ(m->name_field->text(), guest);
    for (size_t i = 0; i < guest.size(); ++i) key(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(m->name_field->text(), "");
    // Blanks around the name go before it is sent.
    type("  Zed ");
    type("Quill  ");
    key(SDL_SCANCODE_RETURN);
    // the loopback server may answer within the key's frames
    EXPECT_TRUE(m->name_status->text == "Saving..." || m->name_status->text == "Saved!")
        << m->name_status->text;
    ASSERT_TRUE(pump_until([&] { return m->name_status->text != "Saving..."; })) << server.err;
    EXPECT_EQ(m->name_status->text, "Saved!");
    frames(2);
    EXPECT_EQ(m->chip_name->text, "Zed Quill");
    EXPECT_FALSE(m->name_field->has_focus());

    Json rec = stored(id);
    ASSERT_TRUE(rec.is_object()) << server.err;
    EXPECT_EQ(engine::jstr(rec, "custom_name", ""), "Zed Quill");
    EXPECT_EQ(engine::jstr(rec, "name", ""), "Zed Quill");
}

}  // namespace
