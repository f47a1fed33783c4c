// The ADMIN card is only the client's view: pressed online by a player without the administrator role,
// each of its actions reaches the stand-in server as an "adm" message and changes nothing; with the role
// the same press does.
#include <gtest/gtest.h>

#include "DevServer.h"
#include "engine/core/Files.h"
#include "tests/ui/HudFixture.h"

using engine::Json;
using hudtest::HudFixture;

namespace {

// The client's game speaking to one stand-in connection; the server's state records come back into it.
struct ServerLink : NetLink {
    DevServer* server = nullptr;
    DevServer::ConnId conn = 0;
    std::vector<Json> sent;
    bool enabled() const override { return true; }
    bool is_online() const override { return true; }
    void send(const Json& msg) override {
        sent.push_back(msg);
        server->ws_message(conn, msg.dump());
    }
};

class HudAdminServer : public HudFixture {
protected:
    void start_server() {
        admins = (dir / "admins").string();
        ASSERT_TRUE(engine::write_atomic(admins, ""));
        DevServer::Options o;
        o.data_dir = (dir / "server").string();
        o.admins_file = admins;
        server = std::make_unique<DevServer>(o);
        ASSERT_TRUE(server->load());
        server->send_text = [this](DevServer::ConnId, std::string text) {
            auto j = engine::json_parse(text);
            if (!j) return;
            if (engine::jstr(*j, "t", "") == "w")
                welcome_money = engine::jreal(engine::jget(*j, "st"), "money", -1);
            if (engine::jstr(*j, "t", "") == "st")
                if (const Json* st = engine::jobj(*j, "st")) game().apply_server_state(*st);
        };
        server->close_conn = [](DevServer::ConnId, int) {};
        auto r = server->http(
            {"POST", "/v1/auth/guest", "", Json{{"device_secret", "hud-admin-secret-0001"}}.dump()});
        ASSERT_EQ(r.status, 200);
        Json j = engine::json_parse(r.body).value_or(Json::object());
        token = engine::jstr(j, "token", "");
        account = engine::jstr(j["account"], "id", "");
    }
    void join() {
        link.server = server.get();
        link.conn = ++conn;
        server->ws_open(link.conn, "/v1/play?token=" + token + "&zone=main&v=1-1");
        game().set_net(&link);
    }
    void TearDown() override {
        game().set_net(nullptr);
        server.reset();
        HudFixture::TearDown();
    }

    std::unique_ptr<DevServer> server;
    ServerLink link;
    DevServer::ConnId conn = 0;
    std::string admins, token, account;
    double welcome_money = -1;
};

TEST_F(HudAdminServer, WithoutTheRoleTheCardsActionsChangeNothing) {
    make(false);
    start_server();
    join();
    Game& g = game();
    double money = g.money;
    int bag = g.bag_n;
    hud->open_menu();
    EXPECT_FALSE(hud->_admin_btn->visible);  // hidden, but a press must not matter either
    for (const char* t : {"+1.0B", "MAX COINS (fill backpack)", "RESET MINIGAME TIMERS"})
        hudtest::find_button(hud->_menu_admin, t)->pressed.emit();
    hud->_reset_btn->pressed.emit();
    hud->_reset_btn->pressed.emit();
    int adm = 0;
    for (const Json& m : link.sent) adm += engine::jstr(m, "t", "") == "adm";
    EXPECT_EQ(adm, 4);
    server->tick();
    EXPECT_EQ(g.money, money);
    EXPECT_EQ(g.bag_n, bag);

    // The server's own record is untouched: the next welcome carries the same money. With the role (read
    // when a connection opens) the same button pays.
    ASSERT_TRUE(engine::write_atomic(admins, account + "\n"));
    join();
    EXPECT_EQ(welcome_money, money);
    hudtest::find_button(hud->_menu_admin, "+1.0B")->pressed.emit();
    EXPECT_EQ(g.money, money + 1e9);
}

}  // namespace
