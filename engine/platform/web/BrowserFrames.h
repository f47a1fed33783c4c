#pragma once
// The web build's frame loop: the page calls back once per animation frame instead of a loop that blocks.
#include <functional>

namespace engine {

class MainLoop;

// Runs loop one frame per animation frame of the page and returns at once. After the frame in which
// quit() was called the frames stop and done(exit code) runs once.
void run_in_browser(MainLoop& loop, std::function<void(int)> done);

}  // namespace engine
