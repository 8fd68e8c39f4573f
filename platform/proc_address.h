// The name lookup behind the lazily bound GL extension entry points
// (glext/extensions.h): the address of an entry point of the current GL
// context, or null. Tests replace the lookup to watch and steer binding.
#pragma once

using ProcAddressLookup = void* (*)(const char* name);

// Null when no GL context is current, and for every name that the current
// context does not offer: by the Khronos registry (platform/gl_registry.h),
// neither its OpenGL version in its profile includes the command nor an
// extension in its lists defines it. The GL loader itself hands out an
// address for any name, even a made-up one. Otherwise the loader's address
// for the name. On Linux every `wgl` name is null (there is no WGL); on
// Windows the WGL extensions string is one of the lists, so a WGL entry binds
// when its extension is there.
void* lookupProcAddress(const char* name);

// The lookup the entry stubs call; lookupProcAddress unless a test swaps it.
extern ProcAddressLookup procAddressLookup;
