#pragma once
// Holder of the engine's particle engine, light table and sounds holder.
#include <memory>

#include "engine/Lights.h"
#include "engine/Particles.h"

namespace dl2 {

// Has no fields and no operations yet.
class TVorak3D_Sounds {};

class TVorak3D_Actors {
public:
    TVorak3D_Actors()
        : ParticleEngine(std::make_unique<TVorak3D_ParticleEngine>()),
          Lights(std::make_unique<TVorak3D_Lights>()),
          SoundHolder(std::make_unique<TVorak3D_Sounds>()) {}

    std::unique_ptr<TVorak3D_ParticleEngine> ParticleEngine;
    std::unique_ptr<TVorak3D_Lights> Lights;
    std::unique_ptr<TVorak3D_Sounds> SoundHolder;
};

}  // namespace dl2
