#pragma once
// Power-ups drifting on the playfield.
#include <vector>

#include "platform/D3DTypes.h"

namespace dl2 {

class TMainForm;

struct TPowerup {
    Vec3 Position;
    int Kind = 0;
};

class TPowerups {
public:
    explicit TPowerups(TMainForm& form) : form_(form) {}
    void Update(float) {}
    std::vector<TPowerup> Items;

private:
    TMainForm& form_;
};

}  // namespace dl2
