#pragma once
// The economy the stand-in judges by, as served and announced, and the headless rule core (a Game that
// writes no files) it makes for an account from the account's stored progress.
#include <memory>
#include <string>

#include "AccountStore.h"
#include "services/EconomyData.h"

class Game;

class RuleCores {
public:
    // Reads and validates the economy against the coin points; false when it cannot be read.
    bool load(const std::string& econ_path, const std::string& points_path);

    std::unique_ptr<Game> make(const DevAccount& acc) const;

    const EconomyData& econ() const { return _econ; }
    int proto() const { return _proto; }
    const std::string& data_ver() const { return _data_ver; }
    // The economy file as GET /economy serves it, and the hash the welcome announces for it.
    const std::string& econ_text() const { return _econ_text; }
    const std::string& econ_hash() const { return _econ_hash; }

private:
    EconomyData _econ;
    int _proto = 0;
    std::string _data_ver;
    std::string _econ_text;
    std::string _econ_hash;
};
