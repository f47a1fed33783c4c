// A process killed at any moment of a save leaves a save file that loads: the write is atomic.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GameTestSupport.h"
#include "engine/core/Cfg.h"
#include "engine/core/Random.h"

namespace {

class GameKill : public gametest::GameEnv {};

// Every save keeps money, total and the pet count in step, so a half-written file would show.
void save_forever(Game& g, int out_fd) {
    for (int i = 1;; ++i) {
        g.money = i;
        g.total = 2.0 * i;
        g.pets.clear();
        for (int k = 0; k < i % 60; ++k) g.pets.push_back({k + 1, k % 8});
        g.save_game();
        char c = 'x';
        if (write(out_fd, &c, 1) != 1) _exit(2);
    }
}

TEST_F(GameKill, SaveSurvivesKillsAtRandomMoments) {
    Game g;
    load(g);
    g.save_game();
    engine::Rng rng(20240601);
    for (int round = 0; round < 40; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            save_forever(g, fds[1]);
            _exit(0);
        }
        close(fds[1]);
        // Let a few saves finish, then kill somewhere inside a later one.
        int saves = int(rng.randi_range(1, 6));
        char buf;
        for (int i = 0; i < saves; ++i) ASSERT_EQ(read(fds[0], &buf, 1), 1);
        volatile uint64_t spin = 0;
        for (int64_t i = rng.randi_range(0, 200000); i > 0; --i) spin = spin + 1;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        engine::CfgLoad ld = engine::Cfg::load(path(Game::SAVE_PATH));
        ASSERT_EQ(ld.status, engine::CfgLoad::OK) << "round " << round;
        Game back;
        load(back);
        back.load_save_cfg(ld.cfg);
        EXPECT_GE(back.money, 1.0);
        EXPECT_DOUBLE_EQ(back.total, 2.0 * back.money) << "round " << round;
        EXPECT_EQ(int(back.pets.size()), int(back.money) % 60) << "round " << round;
    }
}

}  // namespace
