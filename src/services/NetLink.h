// What Game needs of the game-server client: whether online mode is on, whether the play connection is
// up, and a way to send one play message. Net implements it; tests use a recording fake.
#pragma once

#include "engine/core/Json.h"

struct NetLink {
    virtual ~NetLink() = default;
    // Online mode for the whole run (false under the offline switch).
    virtual bool enabled() const = 0;
    // The play connection is open.
    virtual bool is_online() const = 0;
    // One play message; dropped by the client while the connection is not up.
    virtual void send(const engine::Json& msg) = 0;
};
