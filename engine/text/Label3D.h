#pragma once
// Text in the 3D world: the text is rasterised on the CPU (fill over outline, no shadow) into a texture
// shown on a sprite, billboarded or fixed. One picture pixel covers pixel_size metres.
#include <string>

#include "engine/platform/Image.h"
#include "engine/render/Node3D.h"
#include "engine/render/Texture.h"
#include "engine/text/Font.h"

namespace engine {

class Label3D : public Sprite3D {
public:
    Label3D();
    std::string text;
    FontRef font;
    int font_size = 32;
    glm::vec4 color{1.0f};  // sRGB
    int outline_size = 12;
    glm::vec4 outline_color{0, 0, 0, 1};
    float pixel_size = 0.005f;
    float line_spacing = 0;

    // Redraws the picture when a field changed since the last call (also run every frame by process).
    void update();
    void process(double dt) override;
    // The size of the picture as last drawn (its pixels live in the texture only).
    glm::ivec2 picture_size() const { return _img_size; }

private:
    std::string _drawn_text;
    const Font* _drawn_font = nullptr;
    int _drawn_size = -1, _drawn_outline = -1;
    glm::vec4 _drawn_color{-1}, _drawn_outline_color{-1};
    float _drawn_spacing = -1;
    glm::ivec2 _img_size{0};
};

// The size of the picture rasterize_text gives (0 x 0 where it gives none), without drawing it.
glm::ivec2 text_picture_size(const std::string& text, const FontRef& font, int size, int outline,
                             float line_spacing = 0);

// Rasterises a text into an RGBA picture: outline first, the fill over it; straight alpha. Empty for empty
// text or no font.
Image rasterize_text(const std::string& text, const FontRef& font, int size, glm::vec4 color, int outline,
                     glm::vec4 outline_color, float line_spacing = 0);

}  // namespace engine
