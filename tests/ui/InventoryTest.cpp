/*
 * Drives the real inventory window with game state written straight into the tables, then checks
 * the rules behind its lists, texts and taps. The fixture starts the game, adds one Inventory and
 * lets a frame pass; the tests then change the shared Game object and call open(), pick_pet_slot()
 * or refresh(), because the window shows what Game held when it was last filled. Static helpers
 * such as owned() and describe() are checked without opening it. Taps are made by emitting the
 * slots' signals, and their effect is read back from Game and from the grid.
 */
#include "engine/core/Format.h"
#include "kits/ColorOps.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/Bevel.h"
#include "ui/Inventory.h"
#include "ui/InventoryStage.h"
#include "ui/PetView.h"
#include "ui/Slot.h"

namespace {

class InventoryTest : public wintest::WindowEnv {
protected:
    void SetUp() override {
        WindowEnv::SetUp();
        start();
        inv = add(std::make_unique<Inventory>());
        frame();
    }
    // Lists the bag grid in its present order. Take a new list after a tap or a tab change, since
    // the grid may have been refilled and old pointers no longer match it.
    std::vector<Slot*> cells() const {
        std::vector<Slot*> out;
        for (size_t i = 0; i < inv->bag_grid->child_count(); ++i)
            out.push_back(dynamic_cast<Slot*>(inv->bag_grid->child(i)));
        return out;
    }
    // Counts filler cells by adding up the bool flags. It dereferences what cells() returns, so
    // the grid may hold nothing but Slot children.
    int blanks() const {
        int n = 0;
        for (Slot* s : cells()) n += s->blank;
        return n;
    }
    Inventory* inv = nullptr;
};

// A kind that can be left off starts its list with -1, as magnet does: top tier 2 gives -1, 0, 1,
// 2. Hats and clothes have no -1 because their row 0 plays that part.
TEST_F(InventoryTest, OwnedAndEquippedPerKind) {
    Game& g = game();
    g.own_max["magnet"] = 2;
    g.magnet = 1;
    g.own_max["hat"] = 1;
    g.hat = 0;
    g.shirt = 3;
    EXPECT_EQ(Inventory::owned("magnet"), (std::vector<int>{-1, 0, 1, 2}));
    EXPECT_EQ(Inventory::owned("bag"), (std::vector<int>{-1}));
    EXPECT_EQ(Inventory::owned("hat"), (std::vector<int>{0, 1}));
    EXPECT_EQ(Inventory::owned("shirt").size(), g.SHIRTS.size());
    EXPECT_EQ(Inventory::owned("pants").front(), 0);
    EXPECT_EQ(Inventory::equipped("magnet"), 1);
    EXPECT_EQ(Inventory::equipped("shirt"), 3);
    EXPECT_EQ(Inventory::equipped("hat"), 0);
    // A top tier past a shorter table lists only the rows there are.
    g.own_max["magnet"] = 500;
    // own_max may exceed the table, for example 500, so the list must stop at the last row instead
    // of indexing past it.
    EXPECT_EQ(Inventory::owned("magnet").back(), int(g.MAGNETS.size()) - 1);
}

TEST_F(InventoryTest, DescribeAndPetStats) {
    Game& g = game();
    // Overwrites the table fields that the texts are built from, so the expected strings don't
    // depend on the game's own balance numbers.
    auto magnet = [&](size_t i, const char* name, double range, double rate, int mult) {
        g.MAGNETS[i].name = name;
        g.MAGNETS[i].range = range;
        g.MAGNETS[i].rate = rate;
        g.MAGNETS[i].mult = mult;
    };
    magnet(0, "Horse", 3.0, 1.4, 1);
    magnet(1, "Ring", 3.6, 1.84, 2);
    g.BACKPACKS[0].name = "Sack";
    g.BACKPACKS[0].cap = 25000;
    g.HATS[1].name = "Beanie";
    g.HATS[1].sell_bonus = 0.05;
    g.SHOES[1].name = "Sneakers";
    g.SHOES[1].speed = 1.125;
    auto pet = [&](size_t i, const char* name, int coins, double speed, double sell) {
        g.PETS[i].name = name;
        g.PETS[i].coins = coins;
        g.PETS[i].speed = speed;
        g.PETS[i].sell = sell;
    };
    pet(0, "Puppy", 2, 0.025, 1.5);
    pet(1, "Cat", 0, 0.03, 2.0);
    pet(2, "Rock", 1, 0.0, 1.0);
    g.SHIRTS[1].name = "Red Tee";
    struct Case {
        const char* kind;
        int tier;
        std::string text;
    };
    // The rows cover rounding and left-out parts. Rate 1.84 is shown as 1.8. Speed 1.125 is
    // exactly 12.5% and must read +13%, which printf's %.0f would round to 12. A multiplier of 1
    // and a sell factor of 1.0 are dropped, while zero coins and zero speed are still written for
    // pets.
    const std::vector<Case> cases = {
        {"magnet", 0, "Horse  -  range 3.0m, 1.4 coins/s"},
        {"magnet", 1, "Ring  -  range 3.6m, 1.8 coins/s, x2 coins"},
        {"magnet", -1, g.NO_MAGNET.name},
        {"bag", 0, "Sack  -  carries " + Game::fmt(25000) + " coins"},
        {"hat", 1, "Beanie  -  +5% money when you sell"},
        {"hat", 0, g.HATS[0].name},
        {"shoes", 1, "Sneakers  -  +13% walking speed"},
        {"pet", 0, "Puppy  -  +2 coins per pickup, +3% walking speed, x1.5 money when you sell"},
        {"pet", 1, "Cat  -  +0 coins per pickup, +3% walking speed, x2 money when you sell"},
        {"pet", 2, "Rock  -  +1 coins per pickup, +0% walking speed"},
        {"shirt", 1, "Red Tee"},
    };
    for (const Case& c : cases) EXPECT_EQ(Inventory::describe(c.kind, c.tier), c.text) << c.kind << c.tier;
    // The same parts as in describe(), but without the name and with one part a line; -1, no pet,
    // gives an empty text.
    EXPECT_EQ(Inventory::pet_stats(0), "+2 coins per pickup\n+3% walking speed\nx1.5 money when you sell");
    EXPECT_EQ(Inventory::pet_stats(-1), "");
    EXPECT_EQ(Inventory::_two_places(1.25), "1.25");
    EXPECT_EQ(Inventory::_two_places(2.0), "2");
    EXPECT_EQ(Inventory::_two_places(1.5), "1.5");
}

TEST_F(InventoryTest, FillerCellsKeepTheLastRowFull) {
    struct Case {
        int tiles, cells;
    };
    // The count is rounded up to whole rows of six and never falls below 18: 5 tiles still get 18
    // cells, while 19 need a fourth row and get 24.
    for (const Case& c : std::vector<Case>{{0, 18}, {5, 18}, {18, 18}, {19, 24}, {24, 24}, {25, 30}})
        EXPECT_EQ(Inventory::cell_count(c.tiles), c.cells) << c.tiles;
    Game& g = game();
    g.own_max["magnet"] = 3;  // 5 tiles: none and 0..3
    inv->open();
    EXPECT_EQ(cells().size() - size_t(blanks()), 5u);
    EXPECT_EQ(blanks(), 13);
    // Shirts are listed by table size, not by what is owned, so 19 rows make 19 tiles in 24 cells
    // and leave 5 fillers.
    g.SHIRTS.resize(19);
    inv->_tap_slot("shirt");
    EXPECT_EQ(blanks(), 5);
}

TEST_F(InventoryTest, ChipTexts) {
    Game& g = game();
    g.magnet = -1;
    auto chips = Inventory::chip_texts();
    EXPECT_EQ(chips["range"], engine::strf("%.1fm", g.magnet_radius()));
    EXPECT_EQ(chips["rate"], engine::strf("%.1f/s", g.pull_rate()));
    EXPECT_EQ(chips["backpack"], Game::fmt(g.bag_capacity()));
    EXPECT_EQ(chips["speed"], "+0%");
    // The multiplier is appended to the rate only when the worn magnet has one above 1. The sell
    // chip multiplies hat and pets: a bonus of 0.25 becomes 1.25 times pet_sell().
    g.MAGNETS[2].mult = 3;
    g.magnet = 2;
    g.own_max["magnet"] = 2;
    g.HATS[1].sell_bonus = 0.25;
    g.hat = 1;
    chips = Inventory::chip_texts();
    EXPECT_EQ(chips["rate"], engine::strf("%.1f/s x3", g.pull_rate()));
    EXPECT_EQ(chips["sell"], "x" + Inventory::_two_places(1.25 * g.pet_sell()));
}

TEST_F(InventoryTest, WithoutAMagnetThePlaceholderTheCrossAndTheHint) {
    Game& g = game();
    g.magnet = -1;
    // A tab left over from earlier use; open() must go back to the magnets whatever kind was set.
    inv->kind = "pet";
    inv->open();
    EXPECT_EQ(inv->kind, "magnet");
    EXPECT_TRUE(inv->slots["magnet"]->empty_slot);
    EXPECT_EQ(inv->slots["magnet"]->ghost, "magnet");
    EXPECT_EQ(cells().front()->tier, -1);
    EXPECT_EQ(inv->info_name->text, "MAGNETS");
    EXPECT_EQ(inv->info_desc->text, "No magnet - walk into coins to pick them up.");
    EXPECT_EQ(inv->bag_title->text, "MAGNETS   (tap to put on)");
}

TEST_F(InventoryTest, TappingTilesPutsItemsOnAndTheCrossTakesThemOff) {
    Game& g = game();
    g.own_max["hat"] = 2;
    g.hat = 2;
    inv->open();
    inv->_tap_slot("hat");
    // The hat list starts at tier 0, so here the grid index equals the tier and tiles[2] is the
    // worn hat.
    auto tiles = cells();
    EXPECT_TRUE(tiles[2]->equipped_mark);
    tiles[0]->tapped.emit();
    EXPECT_EQ(g.hat, 0);
    // Tapping the hat already worn changes nothing.
    inv->_tap_slot("hat");
    cells()[0]->tapped.emit();
    EXPECT_EQ(g.hat, 0);
    // Shirts list every row, row 0 as the cross; the worn one has the check mark.
    inv->_tap_slot("shirt");
    tiles = cells();
    EXPECT_TRUE(Inventory::is_none("shirt", tiles[0]->tier));
    tiles[3]->tapped.emit();
    EXPECT_EQ(g.shirt, 3);
    EXPECT_TRUE(cells()[3]->equipped_mark);
}

TEST_F(InventoryTest, InfoBarOfARareWornItem) {
    Game& g = game();
    g.own_max["magnet"] = 4;
    g.magnet = 4;
    g.MAGNETS[4].rarity = 1;
    inv->open();
    const RarityDef& r = g.RARITIES[1];
    EXPECT_EQ(inv->info_name->text, g.MAGNETS[4].name);
    // The name takes the rarity's colour, lightened by 0.3, so the check follows the table instead
    // of a fixed colour.
    EXPECT_EQ(inv->info_name->color, ColorOps::lighten(ColorOps::hex(r.color.hex), 0.3f));
    // The bar shows the name on its own line, so the description is cut after the first
    // five-character separator: "Ring  -  range 3.6m" leaves "range 3.6m", with the rarity put in
    // front.
    const std::string d = Inventory::describe("magnet", 4);
    EXPECT_EQ(inv->info_desc->text, r.name + "  -  " + d.substr(d.find("  -  ") + 5) + "   (wearing)");
}

TEST_F(InventoryTest, PetListOrderAndSlotFlags) {
    Game& g = game();
    g.PETS[0].coins = 1;
    g.PETS[0].rarity = 0;
    g.PETS[1].coins = 1;
    g.PETS[1].rarity = 2;
    g.PETS[2].coins = 3;
    g.PETS[3].coins = 1;
    g.PETS[3].rarity = 2;
    // An entry of pets is {uid, type}, while pet_eq holds one uid per slot. Here uid 2 is in the
    // first slot and the second is empty.
    g.pets = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 1}, {6, 1}};
    g.pet_eq = {2};
    // More coins first; equal coins, higher rarity; equal rarity, higher type; one type by uid.
    EXPECT_EQ(Inventory::pet_list(),
              (std::vector<std::pair<int, int>>{{3, 2}, {4, 3}, {2, 1}, {5, 1}, {6, 1}, {1, 0}}));
    inv->open();
    // Slots are counted from 0 in code and from 1 on screen, so index 1 reads SLOT 2.
    inv->pick_pet_slot(1);
    EXPECT_EQ(inv->bag_title->text, "PETS FOR SLOT 2   (tap one to see it)");
    auto tiles = cells();
    EXPECT_TRUE(tiles[0]->selected);       // slot 2 is empty
    EXPECT_TRUE(tiles[3]->equipped_mark);  // uid 2, in slot 1
    EXPECT_FALSE(tiles[3]->selected);
    EXPECT_EQ(inv->info_desc->text, "Empty slot - tap a pet below to put it here.");
    // Equipping it from the viewer moves it into slot 2.
    tiles[3]->tapped.emit();
    ASSERT_TRUE(inv->pet_view->visible);
    EXPECT_EQ(inv->pet_view->equip_btn->text, "MOVE HERE");
    inv->pet_view->equip_btn->pressed.emit();
    // A pet may be in one slot at a time: moving uid 2 writes -1 to its old slot and grows the
    // list to reach the new one.
    EXPECT_EQ(g.pet_eq, (std::vector<int>{-1, 2}));
    EXPECT_FALSE(inv->pet_view->visible);
}

TEST_F(InventoryTest, PetRowShowsLockedSlotsAndPullsTheTargetBack) {
    Game& g = game();
    // Two open slots and one unlock make three cells in the row. With no roles the third stays
    // locked, and tapping it only explains it.
    g.PET_SLOTS = 2;
    g.PET_SLOT_UNLOCKS = {"vip"};
    g.roles.clear();
    inv->open();
    ASSERT_EQ(inv->pet_row->child_count(), 3u);
    auto* locked = dynamic_cast<Slot*>(inv->pet_row->child(2));
    EXPECT_EQ(locked->lock_label, "Soon");
    EXPECT_EQ(inv->pet_title->text, "PET SLOTS   0 / 2 out");
    locked->tapped.emit();
    EXPECT_EQ(inv->info_name->text, "PET SLOT 3");
    EXPECT_EQ(inv->info_desc->text, "One more pet out at once. Coming soon!");
    // A target past the open slots is pulled back to the last one, index 1. When the slot count
    // shrinks afterwards, refresh() has to do the same again.
    inv->pick_pet_slot(5);
    EXPECT_EQ(inv->target_slot, 1);
    g.PET_SLOTS = 1;
    inv->refresh();
    EXPECT_EQ(inv->target_slot, 0);
}

TEST_F(InventoryTest, NoPetsAndNoSlotsNeverEmptiesSlotMinusOne) {
    Game& g = game();
    g.pets.clear();
    inv->open();
    inv->pick_pet_slot(0);
    EXPECT_EQ(blanks(), 17);
    EXPECT_TRUE(cells()[0]->selected);
    EXPECT_EQ(inv->info_desc->text, "No pets yet - get chests at the Pet Shop and open them!");
    // With no slots at all, the last index would be -1. The target must stay at 0, and neither the
    // no-pet tile nor the viewer's button may write to pet_eq.
    g.PET_SLOTS = 0;
    g.PET_SLOT_UNLOCKS.clear();
    g.pets = {{1, 0}};
    inv->pick_pet_slot(0);
    EXPECT_EQ(inv->target_slot, 0);
    cells()[0]->tapped.emit();
    inv->show_pet(0);
    inv->pet_view->equip_btn->pressed.emit();
    EXPECT_TRUE(g.pet_eq.empty());
}

TEST_F(InventoryTest, FitKeepsTheDesignSizeCentredAndNeverLarger) {
    ui.set_base_size(glm::vec2(0));
    ui.set_window_size({600, 900}, {600, 900});
    inv->open();
    // 0.4 seconds of frames let the opening animation end, since it would still be changing the
    // scale.
    for (int i = 0; i < 20; ++i) frame(0.02);
    EXPECT_FALSE(inv->popping);
    // Height decides here: 584/680 is about 0.86 and 884/1180 about 0.75. The offsets use the
    // unscaled size, so they come out negative: -40 and -140.
    const float k = std::min({1.0f, (600 - 16) / 680.0f, (900 - 16) / 1180.0f});
    EXPECT_FLOAT_EQ(inv->win->scale.x, k);
    EXPECT_EQ(inv->win->offset_left, std::floor((600 - 680) / 2.0f));
    EXPECT_EQ(inv->win->offset_top, std::floor(8 + (900 - 16 - 1180) / 2.0f));
}

TEST_F(InventoryTest, PetViewerLabelsButtonsAndFraming) {
    Game& g = game();
    g.pets = {{1, 0}, {2, 1}, {3, 2}};
    g.pet_eq = {1, 2};
    g.PETS[1].rarity = 2;
    g.PETS[1].c3 = "ff0000";
    PetView* v = inv->pet_view;
    inv->open();
    // An unknown uid must leave the viewer closed. The arguments are a uid and a slot index, and
    // the button's label depends on whether that pet is in this slot, in another one or in none.
    v->open(99, 0);
    EXPECT_FALSE(v->visible);
    v->open(1, 0);
    EXPECT_EQ(v->equip_btn->text, "EQUIPPED");
    EXPECT_TRUE(v->equip_btn->disabled);
    EXPECT_EQ(v->fx, nullptr);
    v->open(2, 0);
    EXPECT_EQ(v->equip_btn->text, "MOVE HERE");
    ASSERT_NE(v->fx, nullptr);
    // The effect made for the rare pet before must be gone once a plain one is shown in the same
    // viewer.
    v->open(3, 0);
    EXPECT_EQ(v->equip_btn->text, "EQUIP");
    EXPECT_EQ(v->fx, nullptr);
    EXPECT_EQ(v->title->text, g.PETS[2].name);
    EXPECT_EQ(v->stats->text, Inventory::pet_stats(2));
    // After a flick to the left it keeps turning left at 0.6 rad/s.
    v->preview->spin = -5.0f;
    // Five seconds are enough for the flick's speed of -5 to die down to the steady turn, which
    // keeps the flick's direction.
    for (int i = 0; i < 300; ++i) frame(1.0 / 60);
    EXPECT_NEAR(v->spin, -0.6f, 0.01f);
}

}  // namespace
