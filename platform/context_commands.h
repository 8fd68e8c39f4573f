// What the current GL context offers, by the Khronos registry
// (platform/gl_registry.h): worked out from its version, its profile and its
// extension lists, once per context. Which context is current, and the window
// system's own extension list, are each platform's (platform/proc_address.cpp,
// platform/windows/proc_address.cpp).
#pragma once

#include <string_view>
#include <unordered_set>
#include <utility>

// A context as the window system names it: up to two handles, since Linux's
// may come from EGL or from GLX.
using ContextHandles = std::pair<void*, void*>;

// The names of the commands the current context offers, by its OpenGL
// version, its profile, its GL extensions and `windowSystemExtensions` (a
// space-separated list such as WGL's; null for none). Worked out again only
// when `current` differs from the last call's; `windowSystemExtensions` is
// called only then. The views point into static data.
const std::unordered_set<std::string_view>& commandsOfCurrentContext(
    ContextHandles current, const char* (*windowSystemExtensions)());
