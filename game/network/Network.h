#pragma once
// Remote players of a network session; sessions come with the network issue.
#include <memory>
#include <vector>

namespace dl2 {

class TPlayerShip;

class TNetworkPlayers {
public:
    std::vector<std::unique_ptr<TPlayerShip>> Ships;
};

}  // namespace dl2
