// Holding findings back until no shift of the records can still come before
// them, and handing them on in the order they were held: the checker holds
// them in line order, so that is the order they are printed in. Each held
// finding keeps its message, so that the text it quotes may go.
//
// The driver (lint.cpp) says how far it is safe to hand them on: the
// findings of the records before one, or of the lines before one. Memory is
// fixed: should more be held than there is room for (they come from a few
// records at a time, so it does not happen), the oldest is handed on first.
#pragma once

#include "finding.h"
#include "message.h"

#include <cstddef>
#include <memory>

struct heldfinding {
    finding f;
    bool always = false; // printed even inside a stretch read out of step (the end of the text)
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
    h.size = 0;
    return h;
}

// Hands on, oldest first, the findings held of the records before `record`.
template <typename Handon>
void releaserecords(order& o, long long record, Handon handon) {
    while (o.count > 0 && front(o).f.record < record)
        handon(pop(o));
}

// The same, for the findings of the lines before `line`.
template <typename Handon>
void releaselines(order& o, long long line, Handon handon) {
    while (o.count > 0 && front(o).f.line < line)
        handon(pop(o));
}

// The same, for every finding up to the first of the end of the text.
template <typename Handon>
void releaseuntilalways(order& o, Handon handon) {
    while (o.count > 0 && !front(o).always)
        handon(pop(o));
}
