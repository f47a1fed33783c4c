#pragma once
// A 2D texture. Made from a CPU image without a GPU (uploaded on first bind), or wrapping a GPU texture
// that a render target owns.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>

#include "engine/platform/Image.h"

namespace engine {

enum class TextureFilter { NEAREST, LINEAR };

class Texture {
public:
    struct Options {
        TextureFilter filter = TextureFilter::LINEAR;
        bool mipmaps = false;
        bool repeat = false;
        // False for a texture only the GPU reads (a 3D label, a picture drawn through a shader): its CPU
        // copy is freed once uploaded, so it cannot go through the interface's atlas nor be uploaded again
        // under a later context.
        bool keep_image = true;
    };

    static std::shared_ptr<Texture> from_image(Image img, Options opt);
    static std::shared_ptr<Texture> from_image(Image img) { return from_image(std::move(img), Options{}); }
    // A texture of the given size whose pixels draw() makes at its first upload (again under a new
    // context): a picture that may never be shown costs nothing until it is.
    static std::shared_ptr<Texture> from_source(glm::ivec2 size, std::function<Image()> draw, Options opt);
    // A texture object created elsewhere; owned (deleted with this) when own is true.
    static std::shared_ptr<Texture> wrap(uint32_t gl_id, glm::ivec2 size, bool own);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    glm::ivec2 size() const { return size_; }
    const Options& options() const { return opt_; }
    // The CPU copy, kept until upload (and afterwards when made from an image, unless keep_image is off).
    const Image& image() const { return image_; }
    // Replaces the pixels (same or new size); uploaded on next bind.
    void set_image(Image img);
    // Replaces the pixels by a source as from_source has it; drawn and uploaded on next bind.
    void set_source(glm::ivec2 size, std::function<Image()> draw);

    // Uploads if needed and binds to the texture unit. Needs a current GL context.
    void bind(int unit);
    // Uploads now if needed, leaving the context's bindings as they were: the cost is paid where the
    // caller chooses rather than in the first frame that draws it. Needs a current GL context.
    void upload();
    uint32_t gl_id();
    void generate_mipmaps();
    // Takes over a texture object made elsewhere (owned from now on), dropping the CPU copy; holders of
    // this Texture see the new pixels. Used by render targets, whose storage changes with their size.
    void adopt(uint32_t gl_id, glm::ivec2 size);

private:
    Texture() = default;
    Image image_;
    std::function<Image()> source_;
    Options opt_;
    glm::ivec2 size_{0};
    uint32_t id_ = 0;
    uint64_t serial_ = 0;
    bool own_ = true;
    bool dirty_ = false;
};

}  // namespace engine
