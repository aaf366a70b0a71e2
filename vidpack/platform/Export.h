// The library is built with hidden symbols, so that only its API is its ABI: what a host may call
// is marked VIDPACK_EXPORT in the installed headers, and everything else stays inside.
#pragma once

#define VIDPACK_EXPORT [[gnu::visibility("default")]]

// On the few internal classes and functions that the tests reach: exported, but in no installed
// header, so no host sees them.
#define VIDPACK_INTERNAL [[gnu::visibility("default")]]
