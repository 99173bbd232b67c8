// Holding findings back until no shift of the records can still come before
// them, and handing them on in line order. The checker holds them as their
// lines are read, so in line order; an out-of-step finding, said only once
// the records after it tell, waits apart and goes on in its place among
// them, before the others of its line. Each held finding keeps a copy of
// its message, so that the text it quotes may go.
//
// The driver (lint.cpp) says how far it is safe to hand them on: the
// findings of the records before one and the lines before one. Memory is
// fixed: `ordermost` findings and their messages in one ring of bytes;
// should more be held than there is room for, the oldest is handed on
// first (the driver tells a waiting out-of-step finding before that can
// happen).
#pragma once

#include "finding.h"
#include "message.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

struct heldfinding {
    finding f;           // its message in the ring of messages
    bool always = false; // printed even inside a stretch read out of step (the end of the text)
    bool shown = false;  // printed there too: the long line that causes the shift
    std::size_t at = 0;  // where its message starts in the ring, and how long it is
    std::size_t size = 0;
};

inline constexpr std::size_t ordermost = 16384;
inline constexpr std::size_t messagebytes = 1 << 21; // at least ordermost messages of 128 bytes

inline constexpr std::size_t shiftsmost = 64; // out-of-step findings waiting apart

struct order {
    std::unique_ptr<heldfinding[]> ring;
    std::unique_ptr<char[]> messages;
    std::size_t first = 0, count = 0;
    std::size_t next = 0; // where the next message goes
    // The out-of-step findings, by line, with their messages.
    heldfinding shifts[shiftsmost];
    char shifttext[shiftsmost][messagesize];
    std::size_t shiftfirst = 0, shiftcount = 0;
};

inline heldfinding& front(order& o) {
    return o.ring[o.first];
}

// Takes the front finding of the ring out; it stays readable until the
// next hold.
inline heldfinding& pop(order& o) {
    heldfinding& h = o.ring[o.first];
    o.first = (o.first + 1) % ordermost;
    --o.count;
    return h;
}

namespace orders {

// Whether the bytes from `from` for `size` are free: held messages lie
// from the front's start up to `next`, around the ring.
inline bool room(const order& o, std::size_t size) {
    if (o.count == 0)
        return true;
    std::size_t oldest = o.ring[o.first].at;
    return oldest >= o.next ? o.next + size <= oldest : o.next + size <= messagebytes || size <= oldest;
}

} // namespace orders

// Holds finding `f` with its message at the back. When the ring is full,
// its oldest go to `handon` first.
template <typename Handon>
heldfinding& hold(order& o, const finding& f, bool always, std::string_view message, Handon handon) {
    if (!o.ring) [[unlikely]] {
        o.ring = std::make_unique<heldfinding[]>(ordermost);
        o.messages = std::make_unique<char[]>(messagebytes);
    }
    while (o.count == ordermost || !orders::room(o, message.size())) [[unlikely]]
        handon(pop(o));
    if (o.next + message.size() > messagebytes)
        o.next = 0;
    heldfinding& h = o.ring[(o.first + o.count++) % ordermost];
    h.f = f;
    h.always = always;
    h.shown = false;
    h.at = o.next;
    h.size = message.size();
    std::memcpy(o.messages.get() + o.next, message.data(), message.size());
    o.next += message.size();
    return h;
}

// The finding with its message, as the report prints it.
inline finding told(const order& o, const heldfinding& h) {
    finding f = h.f;
    bool apart = &h >= o.shifts && &h < o.shifts + shiftsmost;
    f.message = {apart ? o.shifttext[&h - o.shifts] : o.messages.get() + h.at, h.size};
    return f;
}

// Holds an out-of-step finding apart, in line order among those apart.
// When they are too many, the oldest goes on first.
template <typename Handon>
void holdshift(order& o, const finding& f, std::string_view message, Handon handon);

// Each finding held, to `look` (which may change what it says of itself).
template <typename Look>
void eachheld(order& o, Look look) {
    for (std::size_t i = 0; i < o.count; ++i)
        look(o.ring[(o.first + i) % ordermost]);
}

namespace orders {

// The next finding in line order, an out-of-step one first on a tie; null
// when none is held.
inline heldfinding* nextheld(order& o) {
    heldfinding* shift = o.shiftcount > 0 ? &o.shifts[o.shiftfirst] : nullptr;
    heldfinding* other = o.count > 0 ? &front(o) : nullptr;
    if (!shift || (other && other->f.line < shift->f.line))
        return other;
    return shift;
}

inline heldfinding& take(order& o, heldfinding* h) {
    if (h < o.shifts || h >= o.shifts + shiftsmost)
        return pop(o);
    o.shiftfirst = (o.shiftfirst + 1) % shiftsmost;
    --o.shiftcount;
    return *h;
}

} // namespace orders

template <typename Handon>
void holdshift(order& o, const finding& f, std::string_view message, Handon handon) {
    if (o.shiftcount == shiftsmost) [[unlikely]]
        handon(orders::take(o, &o.shifts[o.shiftfirst]));
    std::size_t at = o.shiftcount++;
    for (; at > 0 && o.shifts[(o.shiftfirst + at - 1) % shiftsmost].f.line > f.line; --at) {
        std::size_t to = (o.shiftfirst + at) % shiftsmost, from = (o.shiftfirst + at - 1) % shiftsmost;
        o.shifts[to] = o.shifts[from];
        std::memcpy(o.shifttext[to], o.shifttext[from], o.shifts[from].size);
    }
    std::size_t slot = (o.shiftfirst + at) % shiftsmost;
    o.shifts[slot] = {f, false, false, 0, std::min(message.size(), messagesize)};
    std::memcpy(o.shifttext[slot], message.data(), o.shifts[slot].size);
}

// Hands on, in line order, the findings held of the records before
// `record` and the lines before `line`.
template <typename Handon>
void release(order& o, long long record, long long line, Handon handon) {
    for (heldfinding* h = orders::nextheld(o); h && h->f.record < record && h->f.line < line; h = orders::nextheld(o))
        handon(orders::take(o, h));
}

// The same, for every finding up to the first of the end of the text.
template <typename Handon>
void releaseuntilalways(order& o, Handon handon) {
    for (heldfinding* h = orders::nextheld(o); h && !h->always; h = orders::nextheld(o))
        handon(orders::take(o, h));
}
