// The session actions behind the network screens, on the main form's session transport.
#include "game/menu/Menu.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/Main.h"

namespace dl2 {

// Entering the session list: pick the local-network or internet transport, then list sessions.
void TGameMenu::ChooseTransport() {
    if (form_.DXPlay)
        form_.DXPlay->SetKind(Internet ? TransportKind::Internet : TransportKind::LocalNetwork);
    RefreshSessions();
}

// The internet list is the one of the address typed under "SPECIFY"; without one there is none.
void TGameMenu::RefreshSessions() {
    Sessions.clear();
    SessionPage = 0;
    LastSessionRow = -1;
    if (!form_.DXPlay || (Internet && ServerAddress.empty())) return;
    form_.DXPlay->SetAddress(ServerAddress);
    Sessions = form_.DXPlay->EnumSessions();
}

// Joining session Sessions[index]: screen 12 while the server answers.
void TGameMenu::JoinSession(int index) {
    if (index < 0 || index >= static_cast<int>(Sessions.size())) return;
    form_.NetJoinSession(Sessions[static_cast<size_t>(index)]);
}

// "Start server" on the create-session screen.
void TGameMenu::StartServer() {
    if (ServerName.empty()) ServerName = "SERVER";
    form_.NetStartServer(ServerName, SessionNameToCreate());
}

void TGameMenu::CloseSession() { form_.CloseSession(); }

// The announced name: the game type, the server's name and its player limit.
std::string TGameMenu::SessionNameToCreate() const {
    std::string prefix;
    if (form_.SessionType == -3) prefix = "COOP - ";
    else if (form_.SessionType == -2) prefix = "TEAMDM - ";
    else if (form_.SessionType == -1) prefix = "DM - ";
    return prefix + ServerName + " - " + std::to_string(form_.MaxNetPlayers);
}

}  // namespace dl2
