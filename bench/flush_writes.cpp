// Preloaded into the game by terminal_session's tone figures: every stdio write is flushed at
// once, so that each buffer SDL's disk audio driver plays reaches its file when it is played,
// not when stdio's buffer is full.
#include <cstdio>
#include <dlfcn.h>

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count,
                              std::FILE* stream) {
    using Write = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
    static const auto next = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "fwrite"));
    const std::size_t written = next(data, size, count, stream);
    std::fflush(stream);
    return written;
}
