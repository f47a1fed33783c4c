/*
 * Implements the page interface for Emscripten builds by forwarding each method to a small
 * JavaScript function; other builds get a null page. Strings go to the script as UTF-8 pointers
 * and come back as buffers allocated on the C heap, which take() copies and frees.
 */
#include "engine/platform/Page.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include <cstdlib>

namespace {

// Text returned by the page's script, freed here.
std::string take(char* s) {
    // A null pointer becomes an empty string, and freeing null does nothing, so both cases share
    // this path.
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

// clang-format off
EM_JS(char*, quill_page_text, (int what), {
    var l = window.location;
    var s = what == 0 ? l.hostname : what == 1 ? (l.pathname || "/") : l.search;
    return allocateUTF8(s || "");
});

// Storage can be refused (private modes, storage off): then there are no items.
EM_JS(char*, quill_session_get, (const char* key), {
    try {
        // getItem gives null for a missing key, passed on as a null pointer. A stored empty string
        // comes back as an allocated "", so the two stay distinct.
        var v = window.sessionStorage.getItem(UTF8ToString(key));
        return v === null ? 0 : allocateUTF8(v);
    } catch (e) {
        return 0;
    }
});

// A write that throws, as when storage is refused or full, is dropped without telling the caller.
EM_JS(void, quill_session_set, (const char* key, const char* value), {
    try { window.sessionStorage.setItem(UTF8ToString(key), UTF8ToString(value)); } catch (e) {}
});

EM_JS(void, quill_session_remove, (const char* key), {
    try { window.sessionStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});

EM_JS(void, quill_reload, (), {
    setTimeout(function () { window.location.reload(); }, 0);
});

// 1 Android, 2 iOS (iPadOS reports a desktop Mac with touch points), 0 anything else.
EM_JS(int, quill_mobile_os, (), {
    var ua = navigator.userAgent || "";
    if (/Android/i.test(ua)) return 1;
    if (/iPhone|iPad|iPod/i.test(ua)) return 2;
    if (/Macintosh/i.test(ua) && navigator.maxTouchPoints > 1) return 2;
    return 0;
});

EM_JS(void, quill_vibrate, (int ms), {
    if (navigator.vibrate) navigator.vibrate(ms);
});
// clang-format on

class BrowserPage : public engine::Page {
public:
    std::string host() const override { return take(quill_page_text(0)); }
    std::string path() const override { return take(quill_page_text(1)); }
    std::string query() const override { return take(quill_page_text(2)); }

    std::optional<std::string> session_item(const std::string& key) const override {
        char* v = quill_session_get(key.c_str());
        // Tested before take(), which would turn a missing item into an empty string.
        if (!v) return std::nullopt;
        return take(v);
    }
    void set_session_item(const std::string& key, const std::string& value) override {
        quill_session_set(key.c_str(), value.c_str());
    }
    void remove_session_item(const std::string& key) override { quill_session_remove(key.c_str()); }

    void reload() override { quill_reload(); }

    bool on_phone() const override { return quill_mobile_os() != 0; }
    bool on_ios() const override { return quill_mobile_os() == 2; }
    void vibrate(int duration_ms) override { quill_vibrate(duration_ms); }
};

}  // namespace

engine::Page* engine::browser_page() {
    // Made on the first call and kept until exit; callers share this one object and must not
    // delete it.
    static BrowserPage page;
    return &page;
}

#else

engine::Page* engine::browser_page() {
    return nullptr;
}

#endif
