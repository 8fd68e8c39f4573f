// The name lookup behind the lazily bound GL extension entry points
// (glext/extensions.h): the address of an entry point of the current GL
// context, or null. Tests replace the lookup to watch and steer binding.
#pragma once

using ProcAddressLookup = void* (*)(const char* name);

// Null when no GL context is current and for every `wgl` name (this platform
// has no WGL); otherwise what SDL's GL loader reports for the name.
void* lookupProcAddress(const char* name);

// The lookup the entry stubs call; lookupProcAddress unless a test swaps it.
extern ProcAddressLookup procAddressLookup;
