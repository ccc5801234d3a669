#pragma once
// A movie shown over the whole drawing surface with its sound.
#include <cstdint>
#include <string>

namespace dl2 {

class IMoviePlayer {
public:
    virtual ~IMoviePlayer() = default;
    // Opens a movie file; false and the reason when it is nothing this player can show.
    virtual bool Open(const std::string& path, std::string& error) = 0;
    // Brings picture and sound up to `ms` after the start, scaled to the surface as it is now;
    // false once the movie has ended.
    virtual bool Show(uint64_t ms) = 0;
    virtual void Close() = 0;
    // Pictures shown since Open.
    virtual int FramesShown() const = 0;
    // Loudness of the movie's sound, 0..255 (255 as recorded).
    virtual void SetVolume(int volume) = 0;
};

}  // namespace dl2
