/*
 * Hands out the release public key that is fixed at compile time.
 */
#include "update/updater.hpp"

#ifndef QLM_RELEASE_PUBLIC_KEY_HEX
#define QLM_RELEASE_PUBLIC_KEY_HEX ""
#endif

namespace qlm::app {

std::string_view built_in_release_key() { return QLM_RELEASE_PUBLIC_KEY_HEX; }

}  // namespace qlm::app
