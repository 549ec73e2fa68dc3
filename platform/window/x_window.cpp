#include "platform/window/x_window.h"

#include "platform/sdl_functions.h"

#include <bit>
#include <dlfcn.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <SDL_syswm.h>

namespace vorna {

namespace {

// The Xlib functions the frames use, from the library that SDL's video has loaded.
struct Xlib {
    decltype(&::XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&::XCreateGC) createGc = nullptr;
    decltype(&::XFreeGC) freeGc = nullptr;
    decltype(&::XInitImage) initImage = nullptr;
    decltype(&::XPutImage) putImage = nullptr;
    decltype(&::XFlush) flush = nullptr;
};

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    void* const symbol = ::dlsym(library, name);
    function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

constexpr std::uint32_t redMask = 0xFF0000;
constexpr std::uint32_t greenMask = 0x00FF00;
constexpr std::uint32_t blueMask = 0x0000FF;
constexpr int bitsPerPixel = 32;

class XFrames final : public WindowFrames {
public:
    XFrames(const SdlFunctions& sdl, SDL_Window* window, ::Display* display, ::Window xWindow)
        : sdl_(sdl), window_(window), display_(display), xWindow_(xWindow) {}
    ~XFrames() override {
        if (gc_ != nullptr) {
            xlib_.freeGc(display_, gc_);
        }
        if (library_ != nullptr) {
            ::dlclose(library_);
        }
    }
    XFrames(const XFrames&) = delete;
    XFrames& operator=(const XFrames&) = delete;

    // Whether Xlib is there and the window takes the picture's pixels as they are.
    bool open() {
        library_ = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (library_ == nullptr ||
            !resolve(library_, "XGetWindowAttributes", xlib_.getWindowAttributes) ||
            !resolve(library_, "XCreateGC", xlib_.createGc) ||
            !resolve(library_, "XFreeGC", xlib_.freeGc) ||
            !resolve(library_, "XInitImage", xlib_.initImage) ||
            !resolve(library_, "XPutImage", xlib_.putImage) ||
            !resolve(library_, "XFlush", xlib_.flush)) {
            return false;
        }
        XWindowAttributes attributes{};
        if (xlib_.getWindowAttributes(display_, xWindow_, &attributes) == 0) {
            return false;
        }
        const Visual* visual = attributes.visual;
        // A 32-bit window would take the unused byte for its alpha. SDL gives a window of a
        // DirectColor visual (Xvfb's, say) colour maps that leave each channel as it is.
        const bool rgb =
            visual != nullptr && (visual->c_class == TrueColor || visual->c_class == DirectColor);
        if (attributes.depth != 24 || !rgb || visual->red_mask != redMask ||
            visual->green_mask != greenMask || visual->blue_mask != blueMask) {
            return false;
        }
        gc_ = xlib_.createGc(display_, xWindow_, 0, nullptr);
        return gc_ != nullptr;
    }

    PixelRect size() override {
        PixelRect size;
        sdl_.GetWindowSize(window_, &size.width, &size.height);
        return size;
    }

    void put(const PixelRect& area, std::span<const std::uint32_t> pixels) override {
        XImage image{};
        image.width = area.width;
        image.height = area.height;
        image.format = ZPixmap;
        // Xlib only reads the pixels.
        image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels.data()));
        image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        image.bitmap_unit = bitsPerPixel;
        image.bitmap_bit_order = image.byte_order;
        image.bitmap_pad = bitsPerPixel;
        image.depth = 24;
        image.bytes_per_line = area.width * static_cast<int>(sizeof(std::uint32_t));
        image.bits_per_pixel = bitsPerPixel;
        image.red_mask = redMask;
        image.green_mask = greenMask;
        image.blue_mask = blueMask;
        if (xlib_.initImage(&image) == 0) {
            return;
        }
        xlib_.putImage(display_, xWindow_, gc_, &image, 0, 0, area.x, area.y,
                       static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
    }

    // Only written out: the server's answer is no matter, as Xlib has copied the pixels.
    void send() override { xlib_.flush(display_); }

private:
    const SdlFunctions& sdl_;
    SDL_Window* window_;
    ::Display* display_;
    ::Window xWindow_;
    void* library_ = nullptr;
    Xlib xlib_;
    GC gc_ = nullptr;
};

} // namespace

std::optional<XWindowLink> XWindowLink::of(const SdlFunctions& sdl, SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (sdl.GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return XWindowLink(info.info.x11.display, info.info.x11.window);
}

bool XWindowLink::destroyedBy(const SDL_Event& event) const {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return false;
    }
    const XEvent& xEvent = event.syswm.msg->msg.x11.event;
    return xEvent.type == DestroyNotify && xEvent.xdestroywindow.window == window_;
}

std::unique_ptr<WindowFrames> XWindowLink::frames(const SdlFunctions& sdl,
                                                  SDL_Window* window) const {
    auto frames =
        std::make_unique<XFrames>(sdl, window, static_cast<::Display*>(display_), window_);
    if (!frames->open()) {
        return nullptr;
    }
    return frames;
}

} // namespace vorna
