// Holding findings back until no shift of the records can still come before
// them, and handing them on in line order. The checker holds them as their
// lines are read, so in line order, and an out-of-step finding, said only
// once the records after it tell, in its place among them. Each held
// finding keeps its message, so that the text it quotes may go.
//
// The driver (lint.cpp) says how far it is safe to hand them on: the
// findings of the records before one and the lines before one. Memory is
// fixed: should more be held than there is room for, the oldest is handed
// on first (the driver says an out-of-step finding before that can
// happen).
#pragma once

#include "finding.h"
#include "message.h"

#include <cstddef>
#include <memory>
#include <utility>

struct heldfinding {
    finding f;
    bool always = false; // printed even inside a stretch read out of step (the end of the text)
    bool shown = false;  // printed there too: the long line that causes the shift
    std::size_t size = 0;
    char text[messagesize];
};

inline constexpr std::size_t ordermost = 2048;

struct order {
    std::unique_ptr<heldfinding[]> ring;
    std::size_t first = 0, count = 0;
};

inline heldfinding& front(order& o) {
    return o.ring[o.first];
}

// Takes the front finding out; it stays readable until the next hold.
inline heldfinding& pop(order& o) {
    heldfinding& h = o.ring[o.first];
    o.first = (o.first + 1) % ordermost;
    --o.count;
    return h;
}

// Room for one more finding at the back: `f` with its message to be written
// into the slot's text (and its size set). When the ring is full, its
// oldest goes to `handon` first.
template <typename Handon>
heldfinding& hold(order& o, const finding& f, bool always, Handon handon) {
    if (!o.ring) [[unlikely]]
        o.ring = std::make_unique<heldfinding[]>(ordermost);
    if (o.count == ordermost) [[unlikely]]
        handon(pop(o));
    heldfinding& h = o.ring[(o.first + o.count++) % ordermost];
    h.f = f;
    h.always = always;
    h.shown = false;
    h.size = 0;
    return h;
}

// Room for one more finding in its place by line: before every one held
// of its line or a later one.
template <typename Handon>
heldfinding& holdat(order& o, const finding& f, bool always, Handon handon) {
    heldfinding& last = hold(o, f, always, handon);
    std::size_t at = o.count - 1;
    while (at > 0 && o.ring[(o.first + at - 1) % ordermost].f.line >= f.line) {
        std::swap(o.ring[(o.first + at) % ordermost], o.ring[(o.first + at - 1) % ordermost]);
        --at;
    }
    return at == o.count - 1 ? last : o.ring[(o.first + at) % ordermost];
}

// Each finding held, in line order, to `look` (which may change what it
// says of itself).
template <typename Look>
void eachheld(order& o, Look look) {
    for (std::size_t i = 0; i < o.count; ++i)
        look(o.ring[(o.first + i) % ordermost]);
}

// Hands on, in line order, the findings held of the records before
// `record` and the lines before `line`.
template <typename Handon>
void release(order& o, long long record, long long line, Handon handon) {
    while (o.count > 0 && front(o).f.record < record && front(o).f.line < line)
        handon(pop(o));
}

// The same, for every finding up to the first of the end of the text.
template <typename Handon>
void releaseuntilalways(order& o, Handon handon) {
    while (o.count > 0 && !front(o).always)
        handon(pop(o));
}
