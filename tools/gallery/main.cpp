// Widget gallery: every button state, card, pill, round button, label styles, the icons, a scroll list, the
// text field and the vector shapes, laid out by the widget layer and saved as one PNG.
//   quillory-gallery [out.png]
#include <cmath>
#include <string>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Widgets.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"

using namespace engine;

namespace {

constexpr float PI = 3.14159265358979f;

// Adds a label to parent and returns a pointer for further settings; the parent keeps the label.
// The font is left alone here, so body text has to set its own afterwards.
Label* label(Control* parent, const std::string& text, int size, Color col, int outline = 0) {
    auto* l = parent->add<Label>(text);
    l->theme.font_size = size;
    l->color = col;
    l->outline_size = outline;
    l->outline_color = UIKit::NAVY;
    return l;
}

Label* heading(Control* parent, const std::string& text) {
    auto* l = label(parent, text, 26, UIKit::GOLD, 6);
    l->shadow_color = Color(0, 0, 0, 0.35f);
    l->shadow_offset = glm::vec2(0, 3);
    return l;
}

Button* styled(Control* parent, const std::string& text, Color bg, Color lip, int size = 30) {
    auto* b = parent->add<Button>(text);
    UIKit::style_button(b, bg, lip, size);
    // The minimum size grows with the font: size 30 gives 126 by 78, size 40 gives 168 by 104.
    b->min_size = glm::vec2(float(size) * 4.2f, float(size) * 2.6f);
    return b;
}

// Blends from u_top to u_bottom down the rectangle and lays diagonal stripes over it. Where the
// fraction of (x + y) * u_stripes is below 0.5 the colour is dimmed to 0.85, elsewhere it stays
// full: with 6 stripes, x + y = 0.05 gives 0.3 and is dim, 0.1 gives 0.6 and is bright. The colour
// is multiplied by its alpha before it is written.
const char* kGradient = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_top;
uniform vec4 u_bottom;
uniform float u_stripes;
out vec4 frag;
void main() {
    vec4 c = mix(u_top, u_bottom, v_uv.y);
    float s = step(0.5, fract((v_uv.x + v_uv.y) * u_stripes));
    c.rgb *= 0.85 + 0.15 * s;
    frag = vec4(c.rgb * c.a, c.a) * v_color.a;
}
)";

}  // namespace

// Builds the whole widget tree first, then lays it out, feeds it input, lays it out again and
// draws it once into an image. It returns 1 when the window can't be opened, the image comes back
// empty or the PNG can't be saved.
int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "gallery.png";
    // The window stays hidden and its size has no bearing on the picture, which is rendered at the
    // 1100 by 1500 given below.
    WindowConfig cfg;
    cfg.hidden = true;
    cfg.width = 320;
    cfg.height = 240;
    auto win = Window::open(cfg);
    if (!win) return 1;

    const glm::vec2 size(1100, 1500);
    Ui ui(size);
    ui.default_theme.font = UIKit::title_font();
    ui.default_theme.font_size = 30;
    Node root;
    ui.set_root(&root);
    auto shader = UiShader::from_source(kGradient, "gallery_gradient");

    auto* bg = root.add<ColorRect>(ColorOps::hex("8fb6d9"));
    bg->set_anchors_preset(Preset::FULL_RECT);
    auto* page = root.add<MarginContainer>();
    page->set_anchors_preset(Preset::FULL_RECT);
    page->set_margin_all(24);
    // Two columns share the page: 1100 less two margins of 24 and the gap of 24 leaves 1028 for
    // both.
    auto* cols = page->add<HBox>();
    cols->separation = 24;
    auto* left = cols->add<VBox>();
    left->separation = 14;
    left->size_flags_h = SIZE_EXPAND_FILL;
    auto* right = cols->add<VBox>();
    right->separation = 14;
    right->size_flags_h = SIZE_EXPAND_FILL;

    // Buttons in every state.
    heading(left, "BUTTONS");
    auto* brow = left->add<HBox>();
    brow->separation = 12;
    // Nothing more is done to this button, so it shows the resting state. The next two are built
    // alike and get their look from the input routed after the layout.
    auto* normal = styled(brow, "NORMAL", UIKit::GREEN, UIKit::GREEN_D);
    auto* hover = styled(brow, "HOVER", UIKit::GREEN, UIKit::GREEN_D);
    auto* pressed = styled(brow, "PRESSED", UIKit::GREEN, UIKit::GREEN_D);
    auto* brow2 = left->add<HBox>();
    brow2->separation = 12;
    auto* disabled = styled(brow2, "DISABLED", UIKit::BLUE, UIKit::BLUE_D);
    // The disabled look needs no input, only this flag.
    disabled->disabled = true;
    auto* sell = styled(brow2, "SELL", UIKit::RED, UIKit::RED_D);
    sell->icon = UIKit::icon("portal");
    auto* flat = brow2->add<FlatButton>("Delete profile");
    flat->theme.font = UIKit::body_font();
    flat->theme.font_size = 22;
    flat->font_color = ColorOps::hex("d8392b");
    (void)normal;
    auto* rrow = left->add<HBox>();
    rrow->separation = 14;
    // Centred across the row, so each keeps its d x d circle instead of stretching to the row's height.
    for (auto [name, d, bg] : {std::tuple{"close", 74, UIKit::CREAM}, std::tuple{"settings", 92, UIKit::BLUE},
                               std::tuple{"chest", 96, UIKit::CREAM}, std::tuple{"", 62, UIKit::CREAM}}) {
        auto rb = UIKit::round_button(name, d, bg);
        // Set before the button is moved into the row, as rb must not be used after that.
        rb->size_flags_v = SIZE_SHRINK_CENTER;
        rrow->add_child(std::move(rb));
    }
    auto* big = styled(rrow, "BUY", UIKit::PURPLE, UIKit::PURPLE_D, 40);
    big->size_flags_v = SIZE_SHRINK_CENTER;

    // A card with texts.
    heading(left, "CARD AND PILLS");
    auto* card = left->add<PanelContainer>(UIKit::card());
    auto* cc = card->add<VBox>();
    cc->separation = 6;
    auto* ct = label(cc, "BACKPACK FULL!", 34, UIKit::RED);
    ct->h_align = HAlign::CENTER;
    // The text contains markup characters on purpose: the picture shows whether a label prints
    // them as they are.
    auto* cs =
        label(cc, "Sell your coins at the portal to make room for more. Names like <b>[x]</b> stay plain.",
              24, UIKit::NAVY_SOFT);
    cs->theme.font = UIKit::body_font();
    cs->autowrap = true;
    cs->h_align = HAlign::CENTER;
    auto* chips = cc->add<HBox>();
    chips->separation = 8;
    for (const char* t : {"Range 6.0m", "1.5 coins/s"}) {
        auto* chip = chips->add<PanelContainer>(UIKit::box(UIKit::CREAM_D, UIKit::NAVY, 3, 14, 8));
        // Both chips expand, so they fill the card's width together.
        chip->size_flags_h = SIZE_EXPAND_FILL;
        auto* l = label(chip, t, 22, UIKit::NAVY);
        l->h_align = HAlign::CENTER;
    }
    auto* pills = left->add<HBox>();
    pills->separation = 12;
    auto* money = pills->add<PanelContainer>(UIKit::pill());
    auto* mrow = money->add<HBox>();
    mrow->add_child(UIKit::icon_rect("money", 44));
    auto* ml = label(mrow, "1.0M", 32, Color(1), 6);
    ml->v_align = VAlign::CENTER;
    ml->size_flags_v = SIZE_FILL;
    // The same pill recoloured to stand for a full bag, to match its text of 10/10.
    auto full = UIKit::pill();
    full->bg = Color(0.62f, 0.1f, 0.08f, 0.8f);
    full->border_color = UIKit::GOLD;
    auto* bag = pills->add<PanelContainer>(full);
    auto* brw = bag->add<HBox>();
    brw->add_child(UIKit::icon_rect("backpack", 44));
    label(brw, "10/10", 32, Color(1), 6)->v_align = VAlign::CENTER;

    // Labels.
    heading(left, "LABELS");
    auto* l1 = label(left, "Outlined and shadowed", 40, Color(1), 8);
    l1->shadow_color = Color(0, 0, 0, 0.35f);
    l1->shadow_offset = glm::vec2(0, 3);
    auto* l2 = label(left, "Word wrap keeps words whole when a line runs out of room, line after line.", 24,
                     UIKit::NAVY);
    l2->theme.font = UIKit::body_font();
    l2->autowrap = true;
    auto* l3 = label(left, "A very long player name that is cut with an ellipsis", 28, UIKit::NAVY);
    l3->ellipsis = true;
    // A minimum far narrower than the text leaves room for the ellipsis to show.
    l3->min_size.x = 10;
    auto* l4 = label(left, "Max two lines: the rest of this text is dropped and the cut line ends in dots.",
                     24, UIKit::NAVY_SOFT);
    l4->theme.font = UIKit::body_font();
    l4->autowrap = true;
    // Wrapping, the line limit and the ellipsis work together here: text past the second line is
    // dropped and that line ends in dots.
    l4->max_lines = 2;
    l4->ellipsis = true;
    // Mixes scripts, a currency sign and a four-byte UTF-8 sequence, to show glyphs that the title
    // font may have to borrow from another font.
    label(left, "Fallback: Ж Ω € 中 \xF0\x9F\x98\x80", 28, UIKit::NAVY);

    // Icons.
    heading(right, "ICONS");
    auto* grid = right->add<GridContainer>();
    // The 23 icons make two rows of 8 and one of 7. A full row is 8 * 52 + 7 * 8 = 472 wide.
    grid->columns = 8;
    grid->h_separation = 8;
    grid->v_separation = 8;
    for (const char* n : {"backpack", "chest",    "check", "close", "coin",   "emote", "hat",   "lock",
                          "magnet",   "money",    "pants", "pet",   "portal", "range", "rate",  "rebirth",
                          "sell",     "settings", "shirt", "shoes", "speed",  "up",    "wallet"})
        grid->add_child(UIKit::icon_rect(n, 52));

    // Scroll list.
    heading(right, "SCROLL LIST");
    auto* listcard = right->add<PanelContainer>(UIKit::card(12));
    auto* sc = listcard->add<ScrollContainer>();
    // Lower than its content, so there is something to scroll: the buttons alone make eight rows
    // of 64 with seven gaps of 8, 568 against 250.
    sc->min_size = glm::vec2(0, 250);
    sc->bar_color = with_alpha(UIKit::NAVY, 0.5f);
    auto* rows = sc->add<VBox>();
    rows->separation = 8;
    for (int i = 0; i < 8; ++i) {
        auto* row = rows->add<PanelContainer>(UIKit::box(Color(1), ColorOps::hex("e6cf9f"), 4, 22, 12));
        auto* hb = row->add<HBox>();
        hb->separation = 10;
        hb->add_child(UIKit::icon_rect(i % 2 ? "magnet" : "hat", 48));
        auto* name = label(hb, "Tier " + std::to_string(i + 1) + " item", 26, UIKit::NAVY);
        name->size_flags_h = SIZE_EXPAND_FILL;
        name->v_align = VAlign::CENTER;
        // The third row, i == 2, plays the item in use: its button is green, says EQUIPPED and is
        // disabled.
        auto* b = styled(hb, i == 2 ? "EQUIPPED" : "EQUIP", i == 2 ? UIKit::GREEN : ColorOps::hex("3a8fd8"),
                         UIKit::NAVY, 24);
        b->disabled = i == 2;
        // Replaces the minimum that styled worked out from the font size (about 101 by 62), so
        // that both button texts start from the same width.
        b->min_size = glm::vec2(150, 64);
    }

    // Text fields.
    heading(right, "TEXT FIELD");
    // Normal and focused boxes differ only in border colour, so a field keeps its measures when it
    // gains focus.
    auto field_style = [](Color border) {
        auto s = UIKit::box(Color(1), border, 5, 24, 18);
        return s;
    };
    // Left without text, so the placeholder is what shows.
    auto* f1 = right->add<LineEdit>();
    f1->style_normal = field_style(with_alpha(UIKit::NAVY, 0.5f));
    f1->style_focus = field_style(ColorOps::hex("ffc928"));
    f1->placeholder = "Your name";
    f1->theme.font_size = 34;
    f1->font_color = UIKit::NAVY;
    f1->placeholder_color = with_alpha(UIKit::NAVY, 0.4f);
    f1->h_align = HAlign::CENTER;
    auto* f2 = right->add<LineEdit>();
    f2->style_normal = field_style(with_alpha(UIKit::NAVY, 0.5f));
    f2->style_focus = field_style(ColorOps::hex("ffc928"));
    f2->theme.font_size = 34;
    f2->font_color = UIKit::NAVY;
    f2->clear_button = true;
    f2->max_length = 20;
    // 14 characters in 16 bytes, as the last two take two bytes each; by either count it is within
    // the limit of 20.
    f2->set_text("Quill Rider \xC3\xA9\xC3\xA9");
    f2->h_align = HAlign::CENTER;

    // Vector shapes.
    heading(right, "VECTOR SHAPES");
    auto* shapes = right->add<Control>();
    shapes->min_size = glm::vec2(0, 300);
    TextureRef coin = UIKit::icon("coin");
    FontRef tf = UIKit::title_font();
    // A plain pointer for the drawing callback: shader keeps ownership and must live until ui.draw
    // has run.
    UiShader* sh = shader.get();
    // Runs when the canvas is drawn, not here. Coordinates start at the control's own corner, and
    // most are fixed numbers laid out for a control about 500 wide and 300 high.
    shapes->on_draw = [coin, tf, sh](Control& self, Canvas& c) {
        glm::vec2 s = self.size();
        c.draw_box(Rect2(glm::vec2(0), s), with_alpha(UIKit::NAVY, 0.85f), glm::vec4(24));
        c.draw_circle({70, 70}, 44, UIKit::GOLD);
        // Runs from 207 to 333 degrees, which is centred on 270, the top of the circle, and lies 8
        // outside its edge.
        c.draw_arc({70, 70}, 52, 1.15f * PI, 1.85f * PI, 24, with_alpha(Color(1), 0.6f), 6);
        c.draw_arc({190, 70}, 44, 0, 2 * PI, 64, UIKit::GREEN, 8);
        // Starts at the top and covers 1.3 * PI, or 234 degrees, like a progress ring at 65
        // percent.
        c.draw_arc({190, 70}, 30, -0.5f * PI, 0.8f * PI, 32, UIKit::RED, 5);
        std::vector<glm::vec2> star;
        // Ten corners, 36 degrees apart, alternate between radius 48 for the tips and 20 for the
        // notches. k = 0 points straight up to (310, 26); k = 1 lies at -54 degrees, near (322,
        // 58).
        for (int k = 0; k < 10; ++k) {
            float a = float(k) * PI / 5 - PI / 2;
            float r = k % 2 ? 20.0f : 48.0f;
            star.push_back(glm::vec2(310, 74) + r * glm::vec2(std::cos(a), std::sin(a)));
        }
        c.draw_polygon(star, UIKit::GOLD);
        c.draw_polyline(star, UIKit::NAVY_SOFT, 3, true);
        // Like the star, a concave outline: its notches must stay unfilled.
        std::vector<glm::vec2> crown = {{370, 110}, {370, 40}, {395, 70}, {420, 30},
                                        {445, 70},  {470, 40}, {470, 110}};
        c.draw_polygon(crown, UIKit::ORANGE);
        for (int i = 0; i < 6; ++i) {
            // Six sectors of 60 degrees, the first centred on the top. Each gives up 0.035
            // radians, about 2 degrees, at both ends to leave a gap: i = 0 runs from about -118 to
            // -62 degrees. The sector with i = 1, at the upper right, is the highlighted one.
            float a0 = -PI / 2 + float(i) * PI / 3 + 0.035f - PI / 6;
            c.draw_ring_sector({110, 210}, 30, 70, a0, a0 + PI / 3 - 0.07f, 18,
                               with_alpha(i == 1 ? ColorOps::hex("ffd23f") : ColorOps::hex("2a2521"), 0.9f));
        }
        c.draw_polyline({{210, 180}, {250, 230}, {290, 170}, {330, 240}}, UIKit::BLUE, 6);
        c.draw_rect(Rect2(210, 250, 60, 30), UIKit::PURPLE);
        c.draw_texture_rect(coin, Rect2(280, 240, 48, 48));
        TextStyle st;
        st.color = Color(1);
        st.outline = 6;
        st.outline_color = UIKit::RED_D;
        c.draw_string(tf, {345, 200}, "STRING", 34, st);
        c.draw_string_outline(tf, {345, 250}, "OUTLINE", 30, 3, UIKit::GOLD);
        // Without a shader this strip is left out and the rest of the picture is still drawn.
        if (sh) {
            UiUniforms u;
            // The first number is how many components the uniform has and must agree with the
            // shader: 4 for the two colours, 1 for u_stripes, which uses only the first of its
            // four values.
            u.set("u_top", UiUniform{4, {0.24f, 0.61f, 1.0f, 1.0f}, nullptr});
            u.set("u_bottom", UiUniform{4, {0.65f, 0.42f, 1.0f, 1.0f}, nullptr});
            u.set("u_stripes", UiUniform{1, {6, 0, 0, 0}, nullptr});
            // Starts at x = 345 and is s.x - 365 wide, so it ends 20 short of the right edge
            // whatever width the column gets.
            c.draw_shader_rect(sh, Rect2(345, 262, s.x - 365, 28), u);
        }
    };

    // Widgets have no place until they are laid out, and the input below is aimed at the centres
    // of two of them.
    ui.layout();
    // Real input puts the hover and pressed buttons into their states.
    InputEvent mv;
    mv.type = InputType::MOUSE_MOTION;
    mv.position = hover->global_rect().center();
    ui.route_event(mv);
    // A touch rather than a mouse press, so the mouse can stay on the hover button. No release
    // follows, which keeps this one held down in the picture.
    InputEvent tp;
    tp.type = InputType::TOUCH;
    tp.finger = 0;
    tp.pressed = true;
    tp.position = pressed->global_rect().center();
    ui.route_event(tp);
    InputEvent fp;
    fp.type = InputType::TOUCH;
    fp.finger = 1;
    fp.pressed = true;
    // Gives the second field its focus border, beside the first one's normal border.
    ui.set_focus(f2);
    // Less than one row, which is at least 64 high, so the first row shows partly cut at the top.
    sc->set_scroll(60);
    // Laid out again so that the scroll offset and the new states are in the rects before drawing.
    ui.layout();

    Canvas canvas;
    canvas.begin(size, 1.0f);
    ui.draw(canvas);
    // One pixel for each layout unit, matching the scale of 1.0 given to canvas.begin.
    Image img = render_canvas_to_image(canvas, size, glm::ivec2(size));
    if (img.empty() || !save_png(out, img)) return 1;
    engine::out("gallery", "wrote %s (%d draw calls)", out.c_str(), canvas.draw_calls());
    return 0;
}
