#pragma once
// A static whose destructor never runs: a library's exit() runs the static destructors,
// and what the crash path reads must outlive them (the process ends without them anyway).
template <class T>
union Immortal {
    T value;
    Immortal() : value() {}
    ~Immortal() {}
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;
};
