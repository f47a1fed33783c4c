// What many test fixtures share: an empty user folder of the test's own, and the global services on fake
// transports (REST through one fake client, each play connection a fake websocket, analytics on a fake
// client, no audio device).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/net/FakeHttp.h"
#include "services/Services.h"

// temp/<prefix>_<pid>_<test name>, emptied.
inline std::filesystem::path fresh_test_dir(const std::string& prefix) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (prefix + "_" + std::to_string(getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Options for Services on fakes; each play connection made is reported through *last_ws.
inline Services::Options fake_services_options(engine::MainLoop* loop, engine::FakeHttpClient& http,
                                               engine::FakeWebSocket** last_ws) {
    Services::Options o;
    o.loop = loop;
    o.net_transport.http = &http;
    o.net_transport.make_ws = [last_ws] {
        auto ws = std::make_unique<engine::FakeWebSocket>();
        *last_ws = ws.get();
        return ws;
    };
    o.analytics_http = std::make_unique<engine::FakeHttpClient>();
    o.audio_device = false;
    return o;
}
