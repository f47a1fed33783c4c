/*
 * Wires the store, rule cores, judge, rooms and message handlers together and passes each
 * transport event to the part that handles it. load() has to succeed before traffic is let in. A
 * play frame goes through parsing, its handler, the deferred notifications, the room's follow-up
 * and delivery, in that order.
 */
#include "DevServer.h"

#include <optional>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"

using engine::Json;

bool DevServer::is_play_target(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    return path == "/play" || path == "/v1/play";
}

// _capture reads _opt because opt has been moved from by then, which relies on _opt being declared
// first.
DevServer::DevServer(Options opt)
    : _opt(std::move(opt)),
      _capture(_opt.data_dir + "/" + ANALYTICS_DIR, _opt.analytics_max_files, _opt.analytics_max_bytes),
      _rooms({_opt.room_capacity, _opt.admins_file, _opt.admin_all}, _store, _cores, _judge, send_text,
             close_conn),
      _messages(_rooms, _judge, _store),
      _api(_store, _cores, _capture, _rooms) {}

DevServer::~DevServer() {
    // The rooms save first so that what they leave in the store is part of the last flush.
    _rooms.save_all();
    _store.flush();
}

bool DevServer::load() {
    std::string econ_path = _opt.econ_path.empty() ? engine::data_path("data/economy.json") : _opt.econ_path;
    std::string points_path =
        _opt.points_path.empty() ? engine::data_path("data/coin_points.json") : _opt.points_path;
    if (!_cores.load(econ_path, points_path)) return false;
    std::optional<Json> points;
    // Without readable points the judge holds no gifts or landmarks, and claims on them pay
    // nothing.
    if (auto text = engine::read_file(points_path)) points = engine::json_parse(*text);
    _rooms.load_spots(points ? &*points : nullptr);
    if (points) _judge.load_places(*points);
    if (!_store.open(_opt.data_dir)) return false;
    _capture.scan();
    engine::log("devserver",
                "economy proto=%d data=%s, %zu coin spots, %zu gifts, %zu landmarks, %zu accounts",
                _cores.proto(), _cores.data_ver().c_str(), _rooms.spot_count(), _judge.gift_count(),
                _judge.landmark_count(), _store.size());
    return true;
}

HttpResponseOut DevServer::http(const HttpRequestIn& req) {
    return _api.handle(req);
}

void DevServer::ws_open(ConnId id, const std::string& target) {
    _rooms.open(id, target);
}

void DevServer::ws_message(ConnId id, const std::string& text) {
    RoomPlayer* p = _rooms.player(id);
    if (!p) return;
    // Text that is not a JSON object is dropped without a reply.
    auto m = engine::json_parse(text, 16);
    if (!m || !m->is_object()) return;
    _messages.handle(*p, *m);
    // The handler may have closed the connection.
    if (!_rooms.player(id)) return;
    engine::end_frame();  // the rule core's deferred notifications (level switches)
    // Looked up again because the notifications run by end_frame() may have removed the player,
    // leaving p dangling.
    if (RoomPlayer* still = _rooms.player(id)) _rooms.after_action(*still);
    _rooms.deliver();
}

void DevServer::ws_closed(ConnId id) {
    _rooms.closed(id);
}

void DevServer::tick() {
    engine::end_frame();
    _rooms.tick();
}
