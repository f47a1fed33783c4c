#pragma once
// The web page a browser build runs in: its location, its session storage (one per browser tab), a reload,
// and what the browser tells of the device. Native builds have no page (browser_page() is nullptr).
#include <optional>
#include <string>

namespace engine {

class Page {
public:
    virtual ~Page() = default;

    virtual std::string host() const = 0;   // the location's host name, without the port
    virtual std::string path() const = 0;   // the location's path, "/" at least
    virtual std::string query() const = 0;  // the location's query with its leading "?", or ""

    virtual std::optional<std::string> session_item(const std::string& key) const = 0;
    virtual void set_session_item(const std::string& key, const std::string& value) = 0;
    virtual void remove_session_item(const std::string& key) = 0;

    // Loads the page again (after the current frame: the browser runs it once the game's code returns).
    virtual void reload() = 0;

    // The browser runs on a phone or tablet (Android or iOS), and on iOS in particular.
    virtual bool on_phone() const = 0;
    virtual bool on_ios() const = 0;
    // The browser's vibration call (navigator.vibrate); nothing where the browser has none.
    virtual void vibrate(int duration_ms) = 0;
};

// The page of a web build; nullptr in a native build.
Page* browser_page();

}  // namespace engine
