#pragma once
// Something the widget layer can draw as a picture: a CPU image uploaded on first use, or a GL texture
// made elsewhere (a render target).
#include <functional>
#include <glm/glm.hpp>
#include <memory>

#include "engine/platform/Image.h"

namespace engine {

class Texture {
public:
    virtual ~Texture() = default;
    virtual glm::ivec2 size() const = 0;
    // The GL texture name; needs a current context. 0: nothing to draw.
    virtual unsigned gl_id() = 0;
    // Rows stored bottom-up (GL render targets).
    virtual bool flipped() const { return false; }
};
using TextureRef = std::shared_ptr<Texture>;

class ImageTexture : public Texture {
public:
    explicit ImageTexture(Image img) : _img(std::move(img)) {}
    ~ImageTexture() override;
    static std::shared_ptr<ImageTexture> load(const std::string& path);  // nullptr when unreadable
    glm::ivec2 size() const override { return {_img.width, _img.height}; }
    unsigned gl_id() override;
    const Image& image() const { return _img; }

private:
    Image _img;
    unsigned _id = 0;
};

class ExternalTexture : public Texture {
public:
    ExternalTexture(std::function<unsigned()> id, std::function<glm::ivec2()> size, bool flipped = true)
        : _id(std::move(id)), _size(std::move(size)), _flipped(flipped) {}
    glm::ivec2 size() const override { return _size ? _size() : glm::ivec2(0); }
    unsigned gl_id() override { return _id ? _id() : 0; }
    bool flipped() const override { return _flipped; }

private:
    std::function<unsigned()> _id;
    std::function<glm::ivec2()> _size;
    bool _flipped;
};

}  // namespace engine
