#pragma once
// Messages that the helper program winipc_peer answers on its main window.

#include <cstdint>

namespace sa::win::peer {

inline constexpr std::uint32_t kEcho = 2000;      // answers wParam * 1000 + lParam
inline constexpr std::uint32_t kPostBack = 2001;  // posts kPosted(0, lParam + 1) to window wParam
inline constexpr std::uint32_t kSendBack =
    2002;                                     // sends kEcho(7, 8) to window wParam, answers it + 1
inline constexpr std::uint32_t kHang = 2003;  // blocks lParam ms, answers 1
inline constexpr std::uint32_t kQuit = 2004;  // ends the program
inline constexpr std::uint32_t kSlowEcho = 2005;  // as kEcho, after 100 ms
// Sends kSlowEcho(7, 8) to window wParam, then posts kPosted(0, its answer or -1) to
// window lParam.
inline constexpr std::uint32_t kSendAndReport = 2006;
inline constexpr std::uint32_t kPosted = 2101;

}  // namespace sa::win::peer
