#pragma once
// A random id in 0..999998 that no entry of the list carries yet (shots and power-ups are named by
// id across machines, so a clash would make one machine act on the wrong entry).
#include <algorithm>

#include "platform/Random.h"

namespace dl2 {

template <class List>
int UnusedId(Random& rng, const List& items) {
    for (;;) {
        const int id = rng.Next(999999);
        if (std::none_of(items.begin(), items.end(), [id](const auto& e) { return e.Id == id; }))
            return id;
    }
}

}  // namespace dl2
