// A stand-in server for the fuzz targets: its data folder made at start and removed at exit, the
// analytics capture kept small, a manual clock, and the log silenced.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DevServer.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"

struct DevServerFuzzRig {
    DevServerFuzzRig() {
        engine::set_log_sink([](bool, const std::string&) {});
        engine::set_clock(&clock);
        // A plain buffer: the exit handler runs after static strings are gone.
        static char folder[] = "/tmp/quillory-fuzz-devserver-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        dir = folder;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        reset();
    }
    void reset() {
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir + "/data", ec);
        DevServer::Options o;
        o.data_dir = dir + "/data";
        o.analytics_max_files = 16;
        o.analytics_max_bytes = 1 << 20;
        server = std::make_unique<DevServer>(o);
        server->send_text = [](DevServer::ConnId, std::string) {};
        server->close_conn = [](DevServer::ConnId, int) {};
        if (!server->load()) std::abort();
    }
    engine::ManualClock clock{1000.0};
    std::string dir;
    std::unique_ptr<DevServer> server;
};
