#include "platform/window/x_window.h"

#include "platform/sdl_functions.h"

#include <bit>
#include <dlfcn.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace vorna {

// The Xlib functions the link uses, from the library that SDL's video has loaded, which stays
// loaded while these live.
struct XWindowLink::Xlib {
    void* library = nullptr;
    decltype(&::XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&::XCreateGC) createGc = nullptr;
    decltype(&::XFreeGC) freeGc = nullptr;
    decltype(&::XInitImage) initImage = nullptr;
    decltype(&::XPutImage) putImage = nullptr;
    decltype(&::XFlush) flush = nullptr;
    decltype(&::XPutBackEvent) putBackEvent = nullptr;
    decltype(&::XInternAtom) internAtom = nullptr;
    decltype(&::XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&::XFree) free = nullptr;
    decltype(&::XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype(&::XMoveResizeWindow) moveResizeWindow = nullptr;

    Xlib() = default;
    Xlib(const Xlib&) = delete;
    Xlib& operator=(const Xlib&) = delete;
    ~Xlib() {
        if (library != nullptr) {
            ::dlclose(library);
        }
    }
};

namespace {

using Xlib = XWindowLink::Xlib;

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    void* const symbol = ::dlsym(library, name);
    function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

std::shared_ptr<const Xlib> loadXlib() {
    auto xlib = std::make_shared<Xlib>();
    xlib->library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    void* const library = xlib->library;
    const bool complete =
        library != nullptr && resolve(library, "XGetWindowAttributes", xlib->getWindowAttributes) &&
        resolve(library, "XCreateGC", xlib->createGc) &&
        resolve(library, "XFreeGC", xlib->freeGc) &&
        resolve(library, "XInitImage", xlib->initImage) &&
        resolve(library, "XPutImage", xlib->putImage) && resolve(library, "XFlush", xlib->flush) &&
        resolve(library, "XPutBackEvent", xlib->putBackEvent) &&
        resolve(library, "XInternAtom", xlib->internAtom) &&
        resolve(library, "XGetWindowProperty", xlib->getWindowProperty) &&
        resolve(library, "XFree", xlib->free) &&
        resolve(library, "XDefaultRootWindow", xlib->defaultRootWindow) &&
        resolve(library, "XMoveResizeWindow", xlib->moveResizeWindow);
    return complete ? xlib : nullptr;
}

constexpr std::uint32_t redMask = 0xFF0000;
constexpr std::uint32_t greenMask = 0x00FF00;
constexpr std::uint32_t blueMask = 0x0000FF;
constexpr int bitsPerPixel = 32;

class XFrames final : public WindowFrames {
public:
    XFrames(const SdlFunctions& sdl, SDL_Window* window, std::shared_ptr<const Xlib> xlib,
            ::Display* display, ::Window xWindow)
        : sdl_(sdl), window_(window), xlib_(std::move(xlib)), display_(display), xWindow_(xWindow) {
    }
    ~XFrames() override {
        if (gc_ != nullptr) {
            xlib_->freeGc(display_, gc_);
        }
    }
    XFrames(const XFrames&) = delete;
    XFrames& operator=(const XFrames&) = delete;

    // Whether the window takes the picture's pixels as they are.
    bool open() {
        XWindowAttributes attributes{};
        if (xlib_->getWindowAttributes(display_, xWindow_, &attributes) == 0) {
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
        gc_ = xlib_->createGc(display_, xWindow_, 0, nullptr);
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
        if (xlib_->initImage(&image) == 0) {
            return;
        }
        xlib_->putImage(display_, xWindow_, gc_, &image, 0, 0, area.x, area.y,
                        static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
    }

    // Only written out: the server's answer is no matter, as Xlib has copied the pixels.
    void send() override { xlib_->flush(display_); }

private:
    const SdlFunctions& sdl_;
    SDL_Window* window_;
    std::shared_ptr<const Xlib> xlib_;
    ::Display* display_;
    ::Window xWindow_;
    GC gc_ = nullptr;
};

} // namespace

std::optional<XWindowLink> XWindowLink::of(const SdlFunctions& sdl, SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (sdl.GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    auto xlib = loadXlib();
    if (!xlib) {
        return std::nullopt;
    }
    return XWindowLink(std::move(xlib), info.info.x11.display, info.info.x11.window);
}

bool XWindowLink::exists() const {
    // The error that says the window is gone is not fatal (tolerateLossOfXWindow): the call
    // fails.
    XWindowAttributes attributes{};
    return xlib_->getWindowAttributes(static_cast<::Display*>(display_), window_, &attributes) != 0;
}

void XWindowLink::reportUnmapped() const {
    XEvent event{};
    event.xunmap.type = UnmapNotify;
    event.xunmap.display = static_cast<::Display*>(display_);
    event.xunmap.event = window_;
    event.xunmap.window = window_;
    xlib_->putBackEvent(static_cast<::Display*>(display_), &event);
}

bool XWindowLink::windowManagerRuns() const {
    auto* const display = static_cast<::Display*>(display_);
    // An atom nobody made names no property.
    const Atom check = xlib_->internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* value = nullptr;
    const int read =
        xlib_->getWindowProperty(display, xlib_->defaultRootWindow(display), check, 0, 1, False,
                                 XA_WINDOW, &type, &format, &count, &left, &value);
    if (value != nullptr) {
        xlib_->free(value);
    }
    return read == Success && type == XA_WINDOW && count == 1;
}

PixelRect XWindowLink::geometry() const {
    XWindowAttributes attributes{};
    if (xlib_->getWindowAttributes(static_cast<::Display*>(display_), window_, &attributes) == 0) {
        return {};
    }
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

void XWindowLink::place(const PixelRect& where) const {
    auto* const display = static_cast<::Display*>(display_);
    xlib_->moveResizeWindow(display, window_, where.x, where.y, static_cast<unsigned>(where.width),
                            static_cast<unsigned>(where.height));
    xlib_->flush(display);
}

std::unique_ptr<WindowFrames> XWindowLink::frames(const SdlFunctions& sdl,
                                                  SDL_Window* window) const {
    auto frames =
        std::make_unique<XFrames>(sdl, window, xlib_, static_cast<::Display*>(display_), window_);
    if (!frames->open()) {
        return nullptr;
    }
    return frames;
}

} // namespace vorna
