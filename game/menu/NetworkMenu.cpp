// The session actions behind the network screens. Until a session layer answers, no transport
// lists anything: the session list stays empty and nothing can be joined or created.
#include "game/menu/Menu.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/Main.h"

namespace dl2 {

// Entering the session list: pick the local-network or internet transport, then list sessions.
void TGameMenu::ChooseTransport() { RefreshSessions(); }

void TGameMenu::RefreshSessions() {
    Sessions.clear();
    SessionPage = 0;
    LastSessionRow = -1;
}

// Joining session Sessions[index]: screen 12 while the server answers.
void TGameMenu::JoinSession(int index) {
    if (index < 0 || index >= static_cast<int>(Sessions.size())) return;
}

// "Start server" on the create-session screen.
void TGameMenu::StartServer() {
    form_.IsServer = true;
    if (ServerName.empty()) ServerName = "SERVER";
    form_.LogForm().AddLine("Creating session " + ServerName);
    // Opening the session and starting the network game come with the session layer.
}

void TGameMenu::CloseSession() {}

// The announced name: the game type, the server's name and its player limit.
std::string TGameMenu::SessionNameToCreate() const {
    std::string prefix;
    if (form_.SessionType == -3) prefix = "COOP - ";
    else if (form_.SessionType == -2) prefix = "TEAMDM - ";
    else if (form_.SessionType == -1) prefix = "DM - ";
    return prefix + ServerName + " - " + std::to_string(form_.MaxNetPlayers);
}

}  // namespace dl2
