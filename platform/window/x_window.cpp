#include "platform/window/x_window.h"

#include "platform/sdl_functions.h"
#include "platform/sdl_library.h"

#include <algorithm>
#include <bit>
#include <dlfcn.h>
#include <string_view>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/extensions/XShm.h>

// The Xlib functions the link uses, each as its member and Xlib's name.
#define VORNA_XLIB_FUNCTIONS(X)                                                                    \
    X(getWindowAttributes, XGetWindowAttributes)                                                   \
    X(createGc, XCreateGC)                                                                         \
    X(freeGc, XFreeGC)                                                                             \
    X(initImage, XInitImage)                                                                       \
    X(putImage, XPutImage)                                                                         \
    X(flush, XFlush)                                                                               \
    X(sync, XSync)                                                                                 \
    X(putBackEvent, XPutBackEvent)                                                                 \
    X(internAtom, XInternAtom)                                                                     \
    X(getWindowProperty, XGetWindowProperty)                                                       \
    X(free, XFree)                                                                                 \
    X(defaultRootWindow, XDefaultRootWindow)                                                       \
    X(moveResizeWindow, XMoveResizeWindow)                                                         \
    X(queryExtension, XQueryExtension)                                                             \
    X(displayString, XDisplayString)

// Those of images in shared memory (MIT-SHM), in libXext; the frames do without where one is
// missing.
#define VORNA_XSHM_FUNCTIONS(X)                                                                    \
    X(shmQueryExtension, XShmQueryExtension)                                                       \
    X(shmCreateImage, XShmCreateImage)                                                             \
    X(shmAttach, XShmAttach)                                                                       \
    X(shmDetach, XShmDetach)                                                                       \
    X(shmPutImage, XShmPutImage)

namespace vorna {

// The Xlib functions the link uses, from the library that SDL's video has loaded, which stays
// loaded while these live, and those of libXext.
struct XWindowLink::Xlib {
    void* library = nullptr;
    void* extensions = nullptr;
    bool sharedMemory = false; // whether libXext has every function of shared images
#define VORNA_X_MEMBER(member, function) decltype(&::function) member = nullptr;
    VORNA_XLIB_FUNCTIONS(VORNA_X_MEMBER)
    VORNA_XSHM_FUNCTIONS(VORNA_X_MEMBER)
#undef VORNA_X_MEMBER

    Xlib() = default;
    Xlib(const Xlib&) = delete;
    Xlib& operator=(const Xlib&) = delete;
    ~Xlib() {
        for (void* loaded : {extensions, library}) {
            if (loaded != nullptr) {
                ::dlclose(loaded);
            }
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
    bool complete = library != nullptr;
#define VORNA_X_RESOLVE(member, function)                                                          \
    complete = complete && resolve(library, #function, xlib->member);
    VORNA_XLIB_FUNCTIONS(VORNA_X_RESOLVE)
#undef VORNA_X_RESOLVE
    if (!complete) {
        return nullptr;
    }
    // SDL's video loads libXext too, where it has it.
    xlib->extensions = ::dlopen("libXext.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib->extensions == nullptr) {
        xlib->extensions = ::dlopen("libXext.so.6", RTLD_LAZY | RTLD_LOCAL);
    }
    void* const extensions = xlib->extensions;
    bool shared = extensions != nullptr;
#define VORNA_X_RESOLVE(member, function)                                                          \
    shared = shared && resolve(extensions, #function, xlib->member);
    VORNA_XSHM_FUNCTIONS(VORNA_X_RESOLVE)
#undef VORNA_X_RESOLVE
    xlib->sharedMemory = shared;
    return xlib;
}

constexpr std::uint32_t redMask = 0xFF0000;
constexpr std::uint32_t greenMask = 0x00FF00;
constexpr std::uint32_t blueMask = 0x0000FF;
constexpr int bitsPerPixel = 32;

// Frames of at least this many pixels go to the server in shared memory, in bands of whole
// rows of the window, which the server takes fastest; smaller ones, such as a blink phase's
// cell or a key's readout, go with PutImage, which needs no answer from the server.
constexpr long long sharedFromPixels = 64 * 1024;

// Whether the display is on this machine, where the server can attach our shared memory.
bool onThisMachine(std::string_view displayName) {
    return displayName.starts_with(":") || displayName.starts_with("unix:");
}

// A 24-bit image of 32-bit pixels the size of the window, in a segment of shared memory that
// the X server has attached (MIT-SHM). Its segment is marked to go once both have let go of
// it, so that none is left behind whatever way the program ends.
class SharedImage {
public:
    // Empty where the server refuses the segment or the image is not 0xRRGGBB.
    static std::unique_ptr<SharedImage> attach(std::shared_ptr<const Xlib> xlib, ::Display* display,
                                               Visual* visual, int width, int height) {
        std::unique_ptr<SharedImage> shared(new SharedImage(std::move(xlib), display));
        return shared->attach(visual, width, height) ? std::move(shared) : nullptr;
    }

    ~SharedImage() {
        if (attached_) {
            xlib_->shmDetach(display_, &segment_);
            xlib_->flush(display_);
        }
        if (segment_.shmaddr != nullptr) {
            ::shmdt(segment_.shmaddr);
        }
        if (image_ != nullptr) {
            // The pixels were the segment's; the image itself is Xlib's.
            image_->data = nullptr;
            xlib_->free(image_);
        }
    }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    XImage* image() const { return image_; }
    int width() const { return image_->width; }
    int height() const { return image_->height; }
    std::size_t stridePx() const {
        return static_cast<std::size_t>(image_->bytes_per_line) / sizeof(std::uint32_t);
    }
    std::uint32_t* pixels() const { return reinterpret_cast<std::uint32_t*>(image_->data); }

private:
    SharedImage(std::shared_ptr<const Xlib> xlib, ::Display* display)
        : xlib_(std::move(xlib)), display_(display) {}

    bool attach(Visual* visual, int width, int height) {
        image_ = xlib_->shmCreateImage(display_, visual, 24, ZPixmap, nullptr, &segment_,
                                       static_cast<unsigned>(width), static_cast<unsigned>(height));
        const int nativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        if (image_ == nullptr || image_->bits_per_pixel != bitsPerPixel ||
            image_->byte_order != nativeOrder) {
            return false;
        }
        const auto bytes =
            static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height);
        segment_.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            return false;
        }
        void* const address = ::shmat(segment_.shmid, nullptr, 0);
        if (address != reinterpret_cast<void*>(-1)) {
            segment_.shmaddr = image_->data = static_cast<char*>(address);
            segment_.readOnly = False;
            // The server answers a segment it cannot reach (another user's, another
            // machine's) with an error, which is counted, not fatal.
            const unsigned long errors = toleratedXErrors();
            attached_ = xlib_->shmAttach(display_, &segment_) != 0;
            xlib_->sync(display_, False);
            attached_ = attached_ && toleratedXErrors() == errors;
        }
        ::shmctl(segment_.shmid, IPC_RMID, nullptr);
        return attached_;
    }

    std::shared_ptr<const Xlib> xlib_;
    ::Display* display_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

class XFrames final : public WindowFrames {
public:
    XFrames(const SdlFunctions& sdl, SDL_Window* window, std::shared_ptr<const Xlib> xlib,
            ::Display* display, ::Window xWindow)
        : sdl_(sdl), window_(window), xlib_(std::move(xlib)), display_(display), xWindow_(xWindow) {
    }
    ~XFrames() override {
        shared_.reset();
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
        visual_ = attributes.visual;
        mayShare_ = xlib_->sharedMemory && onThisMachine(xlib_->displayString(display_)) &&
                    xlib_->shmQueryExtension(display_) != 0;
        if (mayShare_) {
            int opcode = 0;
            int firstEvent = 0;
            int firstError = 0;
            if (xlib_->queryExtension(display_, "MIT-SHM", &opcode, &firstEvent, &firstError)) {
                tolerateXErrorsOf(opcode);
            }
        }
        // No exposure events: the server answers a part of a shared image with one for each.
        XGCValues values{};
        values.graphics_exposures = False;
        gc_ = xlib_->createGc(display_, xWindow_, GCGraphicsExposures, &values);
        return gc_ != nullptr;
    }

    PixelRect size() override {
        sdl_.GetWindowSize(window_, &size_.width, &size_.height);
        return size_;
    }

    // With shared memory, every part is drawn into the shared image, which so always holds
    // what the window shows.
    std::optional<FrameRoom> roomFor(const PixelRect& area) override {
        const bool inside = area.x >= 0 && area.y >= 0 && area.x + area.width <= size_.width &&
                            area.y + area.height <= size_.height;
        if (!mayShare_ || !inside) {
            return std::nullopt;
        }
        if (!shared_ || shared_->width() != size_.width || shared_->height() != size_.height) {
            // A new size: the whole window is drawn next.
            waitForServer();
            shared_.reset();
            shared_ = SharedImage::attach(xlib_, display_, visual_, size_.width, size_.height);
            if (!shared_) {
                // Shared memory is not to be had here: every frame goes with PutImage.
                mayShare_ = false;
                return std::nullopt;
            }
        }
        // The server may still be reading the last large frame from the pixels.
        waitForServer();
        sharedParts_.push_back(area);
        const std::size_t stride = shared_->stridePx();
        const std::size_t first =
            static_cast<std::size_t>(area.y) * stride + static_cast<std::size_t>(area.x);
        const std::size_t length = static_cast<std::size_t>(area.height - 1) * stride +
                                   static_cast<std::size_t>(area.width);
        return FrameRoom{{shared_->pixels() + first, length}, stride};
    }

    void put(const PixelRect& area, std::span<const std::uint32_t> pixels) override {
        putImage(area, pixels.data(), area.width);
    }

    // Only written out: the server's answer is no matter, as Xlib has copied the pixels of
    // PutImage. Those in shared memory the server reads; the next frame to draw there waits
    // until it has.
    void send() override {
        long long pixels = 0;
        for (const PixelRect& part : sharedParts_) {
            pixels += static_cast<long long>(part.width) * part.height;
        }
        if (pixels >= sharedFromPixels) {
            putWholeRows();
        } else {
            const std::size_t stride = shared_ ? shared_->stridePx() : 0;
            for (const PixelRect& part : sharedParts_) {
                putImage(part,
                         shared_->pixels() + static_cast<std::size_t>(part.y) * stride +
                             static_cast<std::size_t>(part.x),
                         static_cast<int>(stride));
            }
        }
        sharedParts_.clear();
        xlib_->flush(display_);
    }

private:
    // Pixels that Xlib copies into the request: the part's rows, `stridePx` pixels apart.
    void putImage(const PixelRect& area, const std::uint32_t* pixels, int stridePx) {
        XImage image{};
        image.width = area.width;
        image.height = area.height;
        image.format = ZPixmap;
        // Xlib only reads the pixels.
        image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels));
        image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        image.bitmap_unit = bitsPerPixel;
        image.bitmap_bit_order = image.byte_order;
        image.bitmap_pad = bitsPerPixel;
        image.depth = 24;
        image.bytes_per_line = stridePx * static_cast<int>(sizeof(std::uint32_t));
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

    // The frame's rows across the whole window, in shared memory, which holds the window's
    // pixels beside the frame's parts: rows that touch each other go as one band.
    void putWholeRows() {
        std::sort(sharedParts_.begin(), sharedParts_.end(),
                  [](const PixelRect& a, const PixelRect& b) { return a.y < b.y; });
        const auto band = [&](int top, int bottom) {
            xlib_->shmPutImage(display_, xWindow_, gc_, shared_->image(), 0, top, 0, top,
                               static_cast<unsigned>(shared_->width()),
                               static_cast<unsigned>(bottom - top), False);
        };
        int top = sharedParts_.front().y;
        int bottom = top;
        for (const PixelRect& part : sharedParts_) {
            if (part.y > bottom) {
                band(top, bottom);
                top = part.y;
            }
            bottom = std::max(bottom, part.y + part.height);
        }
        band(top, bottom);
        serverReading_ = true;
    }

    void waitForServer() {
        if (serverReading_) {
            xlib_->sync(display_, False);
            serverReading_ = false;
        }
    }

    const SdlFunctions& sdl_;
    SDL_Window* window_;
    std::shared_ptr<const Xlib> xlib_;
    ::Display* display_;
    ::Window xWindow_;
    GC gc_ = nullptr;
    Visual* visual_ = nullptr;
    PixelRect size_;
    bool mayShare_ = false;
    std::unique_ptr<SharedImage> shared_;
    std::vector<PixelRect> sharedParts_;
    bool serverReading_ = false;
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
