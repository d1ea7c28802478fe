// SPDX-License-Identifier: MIT
// The connect text given to every open of the message database and to its compaction: the
// database password in the engine's ";PWD=" form.
#pragma once

#include <string_view>

namespace morvax {

inline constexpr std::string_view ConnectString = ";PWD=qm48t2vxr9d";

}  // namespace morvax
