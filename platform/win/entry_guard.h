// The one catch at the C interfaces a library exports (factories and the slots of
// their tables): a C caller cannot take a C++ exception, std::bad_alloc or any
// other, so one becomes the entry's failure value instead of unwinding into it.
#pragma once

#include <utility>

namespace win {

// Runs an entry's body; failure is what the entry returns when the body throws.
template <class Result, class Body>
Result GuardEntry(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

// The same for an entry that returns nothing.
template <class Body>
void GuardEntry(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace win
