/*
 * Checks an uploaded analytics batch, writes it as one JSON file and trims the folder to its
 * limits. scan() rebuilds the list of kept files and their byte total from disk; take() adds to
 * both at the back and removes from the front, so scan() has to run before the first take() for
 * earlier files to count.
 */
#include "AnalyticsCapture.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"

using engine::Json;
namespace fs = std::filesystem;

namespace {

HttpResponseOut refusal(int status, const char* word) {
    return {status, engine::json_dump(Json{{"error", word}})};
}

}  // namespace

AnalyticsCapture::AnalyticsCapture(std::string dir, size_t max_files, size_t max_bytes)
    : _dir(std::move(dir)), _max_files(max_files), _max_bytes(max_bytes) {}

HttpResponseOut AnalyticsCapture::take(const Json& body) {
    const Json* key = engine::jget(body, "api_key");
    const Json* batch = engine::jarr(body, "batch");
    if (!key || !key->is_string() || !key->get_ref<const std::string&>().starts_with("phc_") || !batch)
        return refusal(400, "bad_batch");
    for (size_t i = 0; i < engine::jlen(batch); ++i) {
        const Json* e = engine::jat(batch, i);
        if (!e->is_object() || engine::jstr(*e, "event", "").empty()) return refusal(400, "bad_event");
    }
    if (!engine::make_dirs(_dir)) return refusal(500, "storage");
    std::string file;
    // _serial restarts with the process, so names already on disk are stepped over instead of
    // overwritten: with batch-000001.json present, the first batch becomes batch-000002.json.
    do {
        file = engine::strf("%s/batch-%06d.json", _dir.c_str(), ++_serial);
    } while (engine::file_exists(file));
    std::string text = engine::json_dump(body);
    if (!engine::write_atomic(file, text)) return refusal(500, "storage");
    _files.emplace_back(file, text.size());
    _bytes += text.size();
    // Anyone on the loopback can post here: the oldest batches go first once the folder is over its limits.
    while (!_files.empty() && (_files.size() > _max_files || _bytes > _max_bytes)) {
        // The new file is in the list too, so a batch that exceeds the byte limit by itself is
        // also removed, yet still counted and answered with 200.
        engine::remove_file(_files.front().first);
        _bytes -= _files.front().second;
        _files.pop_front();
    }
    ++_batches;
    _events += int(engine::jlen(batch));
    engine::log("devserver", "analytics batch of %zu events", engine::jlen(batch));
    return {200, engine::json_dump(Json{{"status", 1}})};
}

void AnalyticsCapture::scan() {
    _files.clear();
    _bytes = 0;
    std::error_code ec;
    std::vector<std::pair<std::string, size_t>> found;
    // With the error code passed, a missing folder gives an empty listing instead of an exception.
    for (auto& e : fs::directory_iterator(_dir, ec)) {
        std::string name = e.path().filename().string();
        if (!e.is_regular_file(ec) || !name.starts_with("batch-")) continue;
        found.emplace_back(e.path().string(), size_t(e.file_size(ec)));
    }
    // Directory order is unspecified; the zero-padded numbers make sorting by path a sort by
    // number.
    std::sort(found.begin(), found.end());
    for (auto& f : found) {
        _bytes += f.second;
        _files.push_back(std::move(f));
    }
}
