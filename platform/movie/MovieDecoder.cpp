#include "platform/movie/MovieDecoder.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace dl2 {

namespace {

// A checked build keeps the module loaded: the leak checker at exit would otherwise count the
// codec libraries' own start-up allocations, whose owners are gone, as leaks.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnloadModule = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnloadModule = false;
#else
constexpr bool kUnloadModule = true;
#endif
#else
constexpr bool kUnloadModule = true;
#endif

std::string ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

std::vector<std::string> MovieDecoder::ModuleCandidates(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    return {programFolder + "/" + kMovieCodecFile,
            programFolder + "/../lib/games/driftlance2/" + kMovieCodecFile};
}

MovieDecoder::~MovieDecoder() { Close(); }

bool MovieDecoder::LoadModule(std::string& error) {
    if (codec_) return true;
    std::string tried;
    for (const std::string& path : ModuleCandidates(ProgramFolder())) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        // Only by its full path: the module is ours, never one found on a search path.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            tried += std::string(tried.empty() ? "" : "; ") + (why ? why : path);
            continue;
        }
        auto create = reinterpret_cast<MovieCodecFactory>(dlsym(handle, kMovieCodecEntry));
        IMovieCodec* codec = create ? create(kMovieCodecVersion) : nullptr;
        if (!codec) {
            tried += std::string(tried.empty() ? "" : "; ") + path + " is for another version of the game";
            dlclose(handle);
            continue;
        }
        module_ = handle;
        codec_.reset(codec);
        return true;
    }
    error = std::string("movie support (") + kMovieCodecFile + ") is not installed" +
            (tried.empty() ? std::string() : ": " + tried);
    return false;
}

void MovieDecoder::UnloadModule() {
    // The codec's code lives in the module: it goes first.
    codec_.reset();
    if (module_ && kUnloadModule) dlclose(module_);
    module_ = nullptr;
}

bool MovieDecoder::Open(const std::string& path, std::string& error) {
    if (!LoadModule(error)) return false;
    if (codec_->Open(path, error)) return true;
    UnloadModule();
    return false;
}

void MovieDecoder::Close() {
    if (codec_) codec_->Close();
    UnloadModule();
}

}  // namespace dl2
