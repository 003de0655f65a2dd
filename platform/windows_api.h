// The Windows API as every Windows file of ours includes it: the lean
// header set, no min/max macros (they break std::min and std::max), and the
// wide-character functions under their plain names. Include it instead of
// <windows.h>, and before any other Windows header (winsock2.h, shellapi.h).
#pragma once

#if !defined(_WIN32)
#error "platform/windows_api.h is for Windows files only"
#endif

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>
