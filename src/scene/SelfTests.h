// The self-tests the developer switches start: each drives the real game through its own rules (places
// the player, holds the jump key, walks it, feeds synthetic touches), prints result lines that begin
// with a bracketed tag and, most of them, ends the program. Every wait and every duration counts game
// time (the frame times the scene is given), never the wall clock; the Unix-time cooldowns of the small
// games follow the run's clock, which QUILLORY_DEV_FRAMESTEP ties to the frames as well. Split by
// concern: SelfTests.cpp (the runner and the shared tools), SelfTests_move.cpp (jumping, walking,
// step-up), SelfTests_play.cpp (tutorial, reset, gift), SelfTests_landmarks.cpp (piggy bank, festival
// chest, rebirth, mine tunnel, parkour stones, pillar tower), SelfTests_games.cpp (RAM monster, ore vein,
// bull run), SelfTests_ui.cpp (touch and drag tests, the
// icon sheet).
#pragma once

#include <deque>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Main;
struct DevSwitches;
namespace engine {
class Label3D;
}

// One test's steps, run in order, one or more per frame.
class SelfTestScript {
public:
    // Called every frame with the frame time until it returns true.
    using Step = std::function<bool(double dt)>;
    SelfTestScript& until(Step s);
    SelfTestScript& run(std::function<void()> f);
    SelfTestScript& wait(double seconds);
    SelfTestScript& frames(int n);
    // f every frame for this many seconds of frames (the frame that crosses the end included).
    SelfTestScript& during(double seconds, std::function<void(double dt)> f);
    // Steps added while a step runs go right after it (a test that decides its next steps as it goes).
    void tick(double dt);
    bool done() const { return _steps.empty(); }

private:
    std::deque<Step> _steps;
    std::deque<Step> _added;
    bool _running = false;
};

class SelfTests {
public:
    explicit SelfTests(Main& m) : main(m) {}
    Main& main;

    // Starts every test whose switch is set, each after its delay.
    void start(const DevSwitches& d);
    // One frame of every running test (called by the scene once per frame).
    void tick(double dt);
    bool running() const { return !_scripts.empty(); }

    // --- the plain forms of printed values ---
    // Shortest text that reads back as the same number ("5", "0.3", "-1.25"); not finite: "nan", "inf".
    static std::string real(double v);
    static std::string real(float v);
    static std::string point(glm::vec3 p);
    static std::string point(glm::vec2 p);
    static std::string boolean(bool b) { return b ? "true" : "false"; }
    template <class T, class F>
    static std::string list(const std::vector<T>& v, F each) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + each(v[i]);
        return s + "]";
    }
    // The class name of an object, without namespaces ("TutorialWorld").
    template <class T>
    static std::string type_name(const T& obj) {
        return _demangle(typeid(obj).name());
    }
    static std::string _demangle(const char* mangled);
    // A multi-line text on one line: every line break becomes " | ".
    static std::string one_line(const std::string& text);
    static std::string label_text(const engine::Label3D* l);

    // --- shared tools ---
    void place(glm::vec3 at);
    void hold_jump(bool on);
    void walk(glm::vec2 dir);
    void steer(glm::vec2 target, float threshold);
    void quit();
    glm::vec2 to_window(glm::vec2 p) const;
    void touch(glm::vec2 at, bool pressed);

    // The tests; each adds its script.
    SelfTestScript& add(double delay);
    void hold_jump_test();
    void walk_test(std::vector<glm::vec2> legs);
    void step_test();
    void tut_test();
    void reset_test();
    void after_reset_test();
    void gift_test();
    void emote_drag_test(int want);
    void scroll_test();
    void icon_sheet(const std::string& path, const std::string& kind);
    void piggy_test();
    void fest_test();
    void rebirth_test();
    void mine_test();
    void climb_test();
    void tower_test();
    // Jumps on a table for secs (9 s and quits at 1 or less); back: the table with the smallest z.
    void ram_test(double secs, bool back);
    // mode "view" only places the player before the vein.
    void ore_test(const std::string& mode);
    void bell_test(std::optional<double> secs);

private:
    // The log line of a self-test whose switch sw finds no `what` in this world.
    static void _absent(const char* sw, const char* what);
    // One jump of the climbing tests: jump (walking toward the target first when asked), steer to it for
    // 0.9 s, stand 0.25 s; a miss tries again up to `tries` times; the height is noted either way.
    struct Climb {
        glm::vec2 target;
        float threshold, ok_dist;
        bool walk_first;
    };
    void climb_to(SelfTestScript& sc, const Climb& c, int tries, std::shared_ptr<std::vector<double>> noted);
    std::vector<std::unique_ptr<SelfTestScript>> _scripts;
};
