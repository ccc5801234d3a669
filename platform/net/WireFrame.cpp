/*
 * Serializes session frames and discovery datagrams to byte vectors and parses them back. Writer
 * appends little-endian integers, names with a one-byte length, and raw bytes. Reader consumes the
 * same shapes from a pointer and a remaining count, and each read fails without moving when too
 * few bytes are left. Each Encode function pairs with a Decode function that reads the fields in
 * the same order and succeeds only when every byte has been consumed.
 */
#include "platform/net/WireFrame.h"

#include <algorithm>
#include <cstring>

namespace dl2 {

namespace {

class Writer {
public:
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) {
        // Low byte first: 0x1234 becomes 34 12.
        for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Names longer than the limit are cut: a decoder refuses them.
    void Name(const std::string& s) {
        // The 255-byte limit also fits the single length byte, so the length never wraps.
        const size_t n = std::min(s.size(), SessionLimits::MaxNameBytes);
        U8(static_cast<uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    std::vector<uint8_t> out;
};

class Reader {
public:
    // A null pointer reads as zero bytes, so every read fails instead of dereferencing it.
    Reader(const uint8_t* data, size_t size) : p_(data), left_(data ? size : 0) {}
    bool U8(uint8_t& v) {
        if (left_ < 1) return false;
        v = *p_++;
        --left_;
        return true;
    }
    bool U16(uint16_t& v) {
        if (left_ < 2) return false;
        v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        left_ -= 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (left_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[i]) << (8 * i);
        p_ += 4;
        left_ -= 4;
        return true;
    }
    bool Name(std::string& s) {
        uint8_t n = 0;
        // The length byte is consumed even when too few name bytes follow; the caller then fails
        // the whole decode.
        if (!U8(n) || left_ < n) return false;
        s.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        return true;
    }
    bool Magic(const char* m) {
        if (left_ < 4 || std::memcmp(p_, m, 4) != 0) return false;
        p_ += 4;
        left_ -= 4;
        return true;
    }
    const uint8_t* Rest(size_t& n) const {
        n = left_;
        return p_;
    }
    // Unchecked: it is only called with the count Rest has just reported.
    void Skip(size_t n) {
        p_ += n;
        left_ -= n;
    }
    bool AtEnd() const { return left_ == 0; }

private:
    const uint8_t* p_;
    size_t left_;
};

}  // namespace

std::vector<uint8_t> EncodeFrame(const WireFrame& f) {
    Writer w;
    w.U8(f.type);
    switch (f.type) {
        case WireFrame::Hello:
            w.U8(WireFrame::Version);
            w.Name(f.text);
            break;
        case WireFrame::Welcome: {
            w.U32(f.id);
            w.Name(f.text);
            // Players beyond MaxWelcomePlayers are left out, so the decoder, which refuses a
            // larger count, still accepts the frame.
            const size_t n = std::min(f.players.size(), WireFrame::MaxWelcomePlayers);
            w.U8(static_cast<uint8_t>(n));
            for (size_t i = 0; i < n; ++i) {
                w.U32(f.players[i].Id);
                w.Name(f.players[i].Name);
            }
            break;
        }
        case WireFrame::Refuse: w.Name(f.text); break;
        case WireFrame::Add:
            w.U32(f.id);
            w.Name(f.text);
            break;
        case WireFrame::Del: w.U32(f.id); break;
        // The payload has no length field and runs to the end of the frame, so frame boundaries
        // must come from whatever carries the bytes. The encoder does not cap it; DecodeFrame
        // refuses more than MaxMessageBytes.
        case WireFrame::Data:
            w.U32(f.id);
            w.U32(f.to);
            w.Bytes(f.payload.data(), f.payload.size());
            break;
    }
    return w.out;
}

bool DecodeFrame(const uint8_t* data, size_t size, WireFrame& f) {
    Reader r(data, size);
    uint8_t type = 0;
    if (!r.U8(type)) return false;
    // The frame is reset only after a type byte was read, and fields stay filled when a later
    // check fails, so callers must use f only when the result is true.
    f = WireFrame{};
    switch (type) {
        case WireFrame::Hello: {
            uint8_t version = 0;
            if (!r.U8(version) || version != WireFrame::Version || !r.Name(f.text)) return false;
            break;
        }
        case WireFrame::Welcome: {
            uint8_t n = 0;
            if (!r.U32(f.id) || !r.Name(f.text) || !r.U8(n) || n > WireFrame::MaxWelcomePlayers)
                return false;
            for (uint8_t i = 0; i < n; ++i) {
                SessionPlayer p;
                if (!r.U32(p.Id) || !r.Name(p.Name)) return false;
                f.players.push_back(std::move(p));
            }
            break;
        }
        case WireFrame::Refuse:
            if (!r.Name(f.text)) return false;
            break;
        case WireFrame::Add:
            if (!r.U32(f.id) || !r.Name(f.text)) return false;
            break;
        case WireFrame::Del:
            if (!r.U32(f.id)) return false;
            break;
        case WireFrame::Data: {
            if (!r.U32(f.id) || !r.U32(f.to)) return false;
            size_t n = 0;
            const uint8_t* rest = r.Rest(n);
            if (n > SessionLimits::MaxMessageBytes) return false;
            f.payload.assign(rest, rest + n);
            r.Skip(n);
            break;
        }
        default: return false;
    }
    // Example: a Del for player 5 is the five bytes 05 05 00 00 00; one more byte would make AtEnd
    // fail.
    f.type = static_cast<WireFrame::Type>(type);
    return r.AtEnd();
}

std::vector<uint8_t> EncodeQuery(uint32_t nonce) {
    Writer w;
    // A query is eight bytes: the four-byte tag, then the nonce.
    w.Bytes("DL2Q", 4);
    w.U32(nonce);
    return w.out;
}

bool DecodeQuery(const uint8_t* data, size_t size, uint32_t& nonce) {
    Reader r(data, size);
    return r.Magic("DL2Q") && r.U32(nonce) && r.AtEnd();
}

std::vector<uint8_t> EncodeAnswer(const DiscoveryAnswer& a) {
    Writer w;
    w.Bytes("DL2A", 4);
    w.U32(a.nonce);
    w.U32(a.token);
    w.U16(a.port);
    w.Name(a.session);
    return w.out;
}

bool DecodeAnswer(const uint8_t* data, size_t size, DiscoveryAnswer& a) {
    Reader r(data, size);
    a = DiscoveryAnswer{};
    // An answer without a session name or with port 0 is refused, since nothing could be joined
    // from it.
    return r.Magic("DL2A") && r.U32(a.nonce) && r.U32(a.token) && r.U16(a.port) &&
           r.Name(a.session) && !a.session.empty() && a.port != 0 && r.AtEnd();
}

}  // namespace dl2
