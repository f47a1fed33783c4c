#pragma once
// The one desktop window with its OpenGL 3.3 core context (SDL2 + libepoxy).
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/core/Signal.h"

struct SDL_Window;

namespace engine {

struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const IRect&) const = default;
};

struct WindowConfig {
    std::string title = "Quillory";
    int width = 540;
    int height = 960;
    bool centered = true;
    // When it has a size: the window opens centred in this area (its top-left corner kept inside when the
    // window is larger), instead of centred on the display.
    IRect area{};
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;
};

class Window {
public:
    // Opens the window and makes its context current; nullptr (one log line) when there is no display or
    // no GL 3.3 core context. The first window opened becomes Window::current().
    static std::unique_ptr<Window> open(const WindowConfig& cfg);
    static Window* current();
    // The usable rectangle of the first display, before any window exists; empty without a display.
    static IRect first_usable_rect();
    // True while a window's GL context exists: GPU objects outliving it must not call GL.
    static bool context_alive();
    // A number naming the live context (0 when none). GPU objects made under another number are stale:
    // their ids are forgotten and they upload again.
    static uint64_t context_serial();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    glm::ivec2 size() const;           // in window points (input coordinates)
    glm::ivec2 drawable_size() const;  // in framebuffer pixels
    glm::ivec2 position() const;
    void set_size(glm::ivec2 s);
    void set_position(glm::ivec2 p);
    void center_in(const IRect& area);
    // The usable rectangle (without task bars) of the display the window is on.
    IRect usable_rect() const;
    IRect display_rect() const;
    // Framebuffer pixels per window point (1 on ordinary desktops, 2 on high-density ones).
    float content_scale() const;
    // The part of the window not covered by notches or system bars: the whole window on desktop.
    IRect safe_area() const;
    void set_title(const std::string& t);

    bool set_vsync(bool on);
    bool vsync() const { return vsync_; }
    // Refresh rate of the window's display in Hz; 0 when unknown.
    int refresh_rate() const;

    void make_current();
    void swap();

    SDL_Window* sdl() const { return win_; }
    uint32_t id() const;
    std::string gl_renderer() const;

    // Emitted (with the new window size in points) after the window changed size.
    Signal<glm::ivec2> resized;

    // Called by the main loop for SDL size events.
    void notify_resized();

private:
    Window() = default;
    SDL_Window* win_ = nullptr;
    void* ctx_ = nullptr;
    bool vsync_ = false;
    glm::ivec2 last_size_{0, 0};
};

// Parses a size such as "540x960"; false when malformed (both sides must be 1..16384).
bool parse_window_size(const std::string& text, glm::ivec2* out);

// The desktop size: 9:16 at 92 % of the usable height, centred in the usable area.
IRect fit_portrait(const IRect& usable);

}  // namespace engine
