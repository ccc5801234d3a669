/*
 * Keeps the session's player list, and for each remote player a ship marked remote that follows
 * what that player sends. The transport delivers each received message to HandleMessage, which
 * switches on the kind. The join protocol lives in HandleControl, ship updates in ApplyShipState,
 * and shots and power-ups in their own helpers. Entries are found by name, and SessionId binds an
 * entry to one session player. IndexOfSender and Claim stop a second player who uses the same name
 * from acting for the first. Every effect goes through the owning form, which must outlive this
 * object.
 */
#include "game/network/Network.h"

#include <cmath>

#include "engine/V3DMath.h"
#include "game/menu/Menu.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"

namespace dl2 {

namespace {

// Shots and power-ups a peer may create: the kinds a ship fires and the kinds a server drops.
bool IsPlayerShotKind(int kind) { return kind >= 0 && kind <= 5; }
// Power-up kinds 0 to 5 and 10 to 13 are accepted; a received power-up of any other kind is
// dropped.
bool IsPowerupKind(int kind) { return (kind >= 0 && kind <= 5) || (kind >= 10 && kind <= 13); }
// Beyond this many projectiles in flight, shots from peers are not added.
constexpr size_t kMaxProjectiles = 4000;

// The menu's status lines are reached through this while the session screens are being built.
template <class M>
void WriteStatus(M& menu, const std::string& a, const std::string& b) {
    if constexpr (requires { menu.StatusLine1 = a; }) {
        menu.StatusLine1 = a;
        menu.StatusLine2 = b;
    }
}
}  // namespace

TNetworkPlayers::TNetworkPlayers(TMainForm& form) : form_(form) {}
TNetworkPlayers::~TNetworkPlayers() = default;

// A linear search that returns the first entry with this exact name, or -1 when there is none.
int TNetworkPlayers::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < Players.size(); ++i)
        if (Players[i].PlayerName == name) return static_cast<int>(i);
    return -1;
}

// An entry with SessionId 0 is not yet claimed and matches any sender with that name. A claimed
// entry matches only its own id. For example, entry "Ann" with id 7 and sender "Ann" with id 9
// gives -1.
int TNetworkPlayers::IndexOfSender(const SessionPlayer& sender) const {
    const int i = IndexOf(sender.Name);
    if (i < 0) return -1;
    const uint32_t id = Players[static_cast<size_t>(i)].SessionId;
    return id == 0 || id == sender.Id ? i : -1;
}

// Binds only an unclaimed entry and never changes an id that is already set. A negative index from
// a failed lookup is ignored.
void TNetworkPlayers::Claim(int index, const SessionPlayer& sender) {
    if (index >= 0 && Players[static_cast<size_t>(index)].SessionId == 0)
        Players[static_cast<size_t>(index)].SessionId = sender.Id;
}

// A sender id of 0 never counts as the host, even if HostId also returns 0.
bool TNetworkPlayers::FromHost(const SessionPlayer& sender) const {
    return form_.DXPlay && sender.Id != 0 && sender.Id == form_.DXPlay->HostId();
}

// A name that already has an entry returns that index, with no new ship and no announcement. A new
// entry gets a ship marked remote, and the join notice is logged and sent to everyone, including
// this player.
int TNetworkPlayers::AddPlayer(const std::string& name) {
    const int existing = IndexOf(name);
    if (existing >= 0) return existing;
    TNetworkPlayer entry;
    entry.PlayerName = name;
    entry.Ship = std::make_unique<TPlayerShip>(form_);
    entry.Ship->MarkRemote();
    entry.Ship->PlayerName = name;
    Players.push_back(std::move(entry));
    const std::string line = name + " has joint the match";
    form_.LogForm().AddLine(line);
    form_.SendToAllAndSelf(MsgNotice, line);
    form_.LogForm().AddLine(line);
    return static_cast<int>(Players.size()) - 1;
}

// An out-of-range index is ignored. A failure in Explode or Clear is swallowed, so the entry is
// always erased.
void TNetworkPlayers::RemovePlayer(int index) {
    if (index < 0 || index >= static_cast<int>(Players.size())) return;
    TPlayerShip& ship = *Players[static_cast<size_t>(index)].Ship;
    try {
        ship.Explode();
        try {
            ship.Clear();
        } catch (...) {
        }
    } catch (...) {
    }
    Players.erase(Players.begin() + index);
}

void TNetworkPlayers::ClearPlayers() { Players.clear(); }

void TNetworkPlayers::SetStatus(const std::string& line1, const std::string& line2) {
    if (form_.Menu) WriteStatus(*form_.Menu, line1, line2);
}

// Only the server answers joins, and it ignores its own. The count of session players includes the
// newcomer: with MaxNetPlayers 4 and 5 in session, the newcomer is refused. When accepted, ADD ME
// goes to all, and each receiver adds an entry for its sender, the server, if it has none.
void TNetworkPlayers::PlayerJoined(const SessionPlayer& player) {
    if (!form_.IsServer || !form_.DXPlay || player.Id == form_.DXPlay->LocalId()) return;
    const int inSession = static_cast<int>(form_.DXPlay->Players().size());
    if (form_.MaxNetPlayers < inSession) {
        form_.LogForm().AddDetail(player.Name + " requesting contact, SERVER FULL");
        form_.SendToPlayer(player, MsgControl, "SERVER FULL");
    } else if (IndexOf(player.Name) == -1) {
        form_.SendToPlayer(player, MsgControl, "CONNECTION ACCEPTED");
        form_.SendToAll(MsgControl, "ADD ME");
    } else {
        form_.LogForm().AddDetail(player.Name + " requesting contact, NAME EXISTS");
        form_.SendToPlayer(player, MsgControl, "NAME EXISTS");
    }
}

// Entries are found through IndexOfSender, so a player who never held this entry's id cannot
// remove it.
void TNetworkPlayers::PlayerLeft(const SessionPlayer& player) {
    // By name, but never the entry of another session player with the same name (a refused
    // newcomer who took the server's name must not end the server's game when it goes).
    const int i = IndexOfSender(player);
    if (i < 0) return;
    try {
        // When the server leaves, the game ends and a 2000 countdown to disconnect starts. Other
        // players' entries are removed one by one.
        if (Players[static_cast<size_t>(i)].IsServer) {
            SetStatus("Server disconnected", "");
            form_.DisconnectCountdown = 2000;
            form_.EndGame();
            if (form_.Menu) form_.Menu->ShowScreen(12);
            form_.PlayMusic(form_.SoundTrack);
            form_.LogForm().AddLine(player.Name + " << SERVER DISCONNECTED >>");
        } else {
            form_.SendToAllAndSelf(MsgNotice, player.Name + " has left the game");
            form_.LogForm().AddLine(player.Name + " has left the session");
            RemovePlayer(i);
        }
    } catch (...) {
        form_.LogForm().AddLine("Network error");
    }
}

// The join runs in this order. On CONNECTION ACCEPTED the client records the server, loads its
// ship and sends MsgReady. The server answers with STARTGAME. The client then starts, announces
// its ship and asks the server for its power-ups.
void TNetworkPlayers::HandleControl(const SessionPlayer& sender, const std::string& word) {
    // Only the server speaks the join protocol: a word from anybody else would let any peer
    // refuse, start or "accept" the others at will.
    if (!FromHost(sender)) return;
    if (word == "SERVER FULL") {
        SetStatus("Connection rejected", "SERVER FULL");
        if (form_.Menu) form_.Menu->ShowScreen(12);
        form_.DisconnectCountdown = 2000;
    } else if (word == "NAME EXISTS") {
        const int i = IndexOf(sender.Name);
        const bool knownServer = i >= 0 && Players[static_cast<size_t>(i)].IsServer;
        if (!knownServer && !form_.GameRunning) {
            SetStatus("Connection rejected", "PLAYERNAME ALREADY EXISTS");
            if (form_.Menu) form_.Menu->ShowScreen(12);
            form_.DisconnectCountdown = 2000;
        }
    } else if (word == "CONNECTION ACCEPTED") {
        int i = IndexOf(sender.Name);
        if (i < 0) i = AddPlayer(sender.Name);
        Claim(i, sender);
        Players[static_cast<size_t>(i)].IsServer = true;
        form_.LogForm().AddLine(sender.Name + " is server!");
        SetStatus("Connection accepted", "Waiting for server...");
        if (form_.Menu) form_.Menu->ShowScreen(12);
        // The client always loads this ship file before announcing itself, so the ship data it
        // sends is set by this step.
        form_.Players[0]->LoadFromFile("\\Data\\Ships\\Ship1.txt");
        form_.SendToAll(MsgReady, form_.Players[0]->Data.ShipFile);
    } else if (word == "STARTGAME") {
        if (form_.Menu) form_.Menu->HideMenu();
        form_.StartGame(5, 0, form_.NetShipFile, "", 0);
        form_.SendToAll(MsgShipAnnounce, form_.Players[0]->Data.ShipFile);
        form_.SendToPlayer(sender, MsgPowerupRequest, "NOW");
    } else if (word == "ADD ME") {
        // ADD ME comes only from the host, so this adds or claims the server's entry once.
        if (IndexOf(sender.Name) == -1) Claim(AddPlayer(sender.Name), sender);
    }
}

// The first letter picks the field and the rest is its value. For example, "S1200" sets Score to
// 1200 and "d" explodes the copy. An empty text is accepted and changes nothing.
bool TNetworkPlayers::ApplyShipState(TPlayerShip& ship, const std::string& text) {
    if (text.empty()) return true;
    const std::string rest = text.substr(1);
    switch (text[0]) {
        case 'A': ship.Thrusting = true; break;
        case 'a': ship.Thrusting = false; break;
        case 'p': ship.Position = ParseVector3(rest); break;
        case 'r': ship.Rotation = ParseVector3(rest); break;
        case 'v': ship.Velocity = ParseVector3(rest); break;
        case 'V': ship.Spin = ParseVector3(rest); break;
        case 'S': ship.Score = StrToInt(rest); break;
        case 'z': ship.Deaths = StrToInt(rest); break;
        case 'd': ship.Explode(); break;
        case 's': ship.Spawn(); break;
        case 'o': ship.ShieldFlashTime = 1000; break;
        case 'O': ship.ShieldFlashTime = -1; break;
        default: return false;
    }
    return true;
}

// The fields are position, rotation, kind and id, in that order; extra fields are ignored. The
// shot is recorded under the sender's name, not a name given in the text.
void TNetworkPlayers::HandleShot(const SessionPlayer& sender, const std::string& text) {
    const auto f = SplitFields(text);
    if (f.size() < 4 || !form_.Projectiles) return;
    const Vec3 pos = ParseVector3(f[0]);
    const Vec3 rot = ParseVector3(f[1]);
    const int kind = StrToInt(f[2]);
    const int id = StrToInt(f[3]);
    if (!IsPlayerShotKind(kind) || form_.Projectiles->Items.size() >= kMaxProjectiles) return;
    form_.Projectiles->Add(pos, rot, sender.Name, id, kind);
}

// For MsgPowerupTaken the whole text is the id. A list entry needs a fifth field, its life, which
// an add message does not carry.
void TNetworkPlayers::HandlePowerup(int32_t kind, const std::string& text) {
    const auto f = SplitFields(text);
    if (!form_.Powerups) return;
    if (kind == MsgPowerupTaken) {
        form_.Powerups->RemoveById(StrToInt(text));
        return;
    }
    if (f.size() < (kind == MsgPowerupList ? 5u : 4u)) return;
    const int powerup = StrToInt(f[0]);
    const Vec3 pos = ParseVector3(f[1]);
    const Vec3 motion = ParseVector3(f[2]);
    const int id = StrToInt(f[3]);
    if (!IsPowerupKind(powerup)) return;
    if (kind == MsgPowerupAdd)
        form_.Powerups->AddRemote(pos, motion, id, powerup);
    else
        form_.Powerups->AddSynced(pos, motion, static_cast<float>(StrToInt(f[4])), id, powerup);
}

// Each text is kind;position;velocity;id;life, with life rounded to a whole number. One message is
// sent per power-up, and this is the layout HandlePowerup reads as MsgPowerupList.
void TNetworkPlayers::AnswerPowerupRequest(const SessionPlayer& sender) {
    if (!form_.Powerups) return;
    // Texts first: answering must not see the list change under it.
    std::vector<std::string> texts;
    for (const auto& p : form_.Powerups->Items)
        texts.push_back(std::to_string(p.Kind) + ";" + FormatVector3(p.Position) + ";" +
                        FormatVector3(p.Velocity) + ";" + std::to_string(p.Id) + ";" +
                        std::to_string(static_cast<int64_t>(std::nearbyint(p.Life))) + ";");
    for (const auto& text : texts) form_.SendToPlayer(sender, MsgPowerupList, text);
}

void TNetworkPlayers::HandleMessage(const SessionPlayer& sender, const TNetMessage& record) {
    const std::string& text = record.MessageText;
    switch (record.MessageKind) {
        case MsgChat: {
            const std::string line = sender.Name + "> " + text;
            form_.LogForm().AddLine(line);
            form_.AddChatLine(line);
            break;
        }
        case MsgControl: HandleControl(sender, text); break;
        case MsgReady:
            if (form_.IsServer) form_.SendToPlayer(sender, MsgControl, "STARTGAME");
            break;
        case MsgShipReply: {
            const int i = IndexOfSender(sender);
            // A name that leaves the data folder is treated as a missing file.
            if (i >= 0 && IsSafeReceivedDataName(text))
                Players[static_cast<size_t>(i)].Ship->LoadFromFile(text);
            break;
        }
        // An announcement under a name that another session player holds is dropped. Otherwise the
        // sender is added or found, bound to its id, and sent this player's own ship file.
        case MsgShipAnnounce: {
            const int known = IndexOf(sender.Name);
            if (known >= 0 && IndexOfSender(sender) < 0) break;  // somebody else's name
            const int i = AddPlayer(sender.Name);
            Claim(i, sender);
            if (IsSafeReceivedDataName(text)) Players[static_cast<size_t>(i)].Ship->LoadFromFile(text);
            form_.SendToPlayer(sender, MsgShipReply, form_.Players[0]->Data.ShipFile);
            break;
        }
        case MsgNotice: form_.AddChatLine(text); break;
        case MsgShipState: {
            const int i = IndexOfSender(sender);
            if (i < 0 || text.empty()) break;
            if (!ApplyShipState(*Players[static_cast<size_t>(i)].Ship, text))
                form_.NetworkError("Unknown char: " + text.substr(0, 1));
            break;
        }
        case MsgPowerupAdd:
        case MsgPowerupTaken:
        case MsgPowerupList: HandlePowerup(record.MessageKind, text); break;
        case MsgShotAdd: HandleShot(sender, text); break;
        case MsgShotRemove:
            if (form_.Projectiles) form_.Projectiles->DeleteById(StrToInt(text));
            break;
        // The text names the player who gets the frag; only the local ship's score is raised here.
        case MsgFrag:
            if (text == form_.Players[0]->PlayerName) form_.Players[0]->Score += 1;
            break;
        // The file must also pass the data-name check and exist under DataDir before it is played.
        case MsgSound:
            if (form_.Sounds && IsSafeReceivedDataName(text) && form_.DataFileExists(text))
                form_.Sounds->PlayByName(form_.DataDir + text);
            break;
        case MsgKick:
            // Only the session's server may send a player away.
            if (form_.DXPlay && text == form_.DXPlay->LocalName() && !form_.IsServer &&
                FromHost(sender))
                form_.DisconnectCountdown = 100;
            break;
        case MsgPowerupRequest: AnswerPowerupRequest(sender); break;
        default: break;
    }
}

}  // namespace dl2
