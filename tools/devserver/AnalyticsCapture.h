#pragma once
// The product-analytics batch endpoint of the stand-in: what a client uploads is checked for the batch's
// shape and kept, one file per batch in one folder, so local runs and tests can see what was sent. The
// folder holds at most so many files and bytes; the oldest batches go first.
#include <cstddef>
#include <deque>
#include <string>
#include <utility>

#include "ServerTransport.h"
#include "engine/core/Json.h"

class AnalyticsCapture {
public:
    AnalyticsCapture(std::string dir, size_t max_files, size_t max_bytes);

    // Counts the batches an earlier run left in the folder against its limits.
    void scan();
    // POST /batch: the reply to one uploaded batch.
    HttpResponseOut take(const engine::Json& body);

    // Batches taken since start, and their events.
    int batches() const { return _batches; }
    int events() const { return _events; }

private:
    std::string _dir;
    size_t _max_files, _max_bytes;
    int _batches = 0;
    int _events = 0;
    int _serial = 0;
    std::deque<std::pair<std::string, size_t>> _files;  // kept batches, oldest first, with sizes
    size_t _bytes = 0;
};
