// glregistry -- turns the Khronos API registry into platform/gl_registry.inc:
// which OpenGL versions include each command, in the compatibility and in the
// core profile, and which OpenGL and WGL extensions define it. The entry-point
// lookup answers from that table what a context really offers.
//
//   glregistry REGISTRY_DIR OUTPUT
//
// REGISTRY_DIR holds gl.xml and wgl.xml (Debian's khronos-api puts them in
// /usr/share/khronos-api); the build runs the tool and compiles OUTPUT into
// platform/gl_registry.cpp. OpenGL ES and SC versions are left out: no
// desktop context offers their commands by version. Exit status: 0 done, 1 a
// file could not be read or written or the registry held something this tool
// does not understand, 2 bad arguments.
#include <expat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A <require> or <remove> block of an OpenGL version.
struct VersionBlock {
  int version;  // major * 10 + minor
  bool removes;
  std::string profile;  // "" for both profiles
  std::vector<std::string> commands;
};

struct Registry {
  std::vector<VersionBlock> versionBlocks;  // in document order
  // command -> extension -> whether the extension defines it in the
  // compatibility profile only
  std::map<std::string, std::map<std::string, bool>> extensions;
};

struct ParseState {
  Registry* registry;
  std::string error;
  int featureVersion = 0;  // inside an OpenGL <feature>; 0 elsewhere
  std::string extension;   // inside an OpenGL or WGL <extension>; "" elsewhere
  bool inBlock = false;    // inside a <require> or <remove> that counts
  bool blockRemoves = false;
  std::string blockProfile;
};

std::string attribute(const XML_Char** attributes, const char* name) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (std::string(attributes[i]) == name) {
      return attributes[i + 1];
    }
  }
  return "";
}

bool hasToken(const std::string& list, const std::string& token) {
  std::stringstream tokens(list);
  std::string item;
  while (std::getline(tokens, item, '|')) {
    if (item == token) {
      return true;
    }
  }
  return false;
}

void startBlock(ParseState& state, const std::string& tag, const XML_Char** attributes) {
  const std::string api = attribute(attributes, "api");
  state.inBlock = false;
  state.blockRemoves = tag == "remove";
  state.blockProfile = attribute(attributes, "profile");
  if (state.featureVersion > 0) {
    state.inBlock = api.empty() || api == "gl";
    if (state.blockProfile != "" && state.blockProfile != "core" &&
        state.blockProfile != "compatibility") {
      state.error = "unknown profile \"" + state.blockProfile + "\" in a version";
    }
    if (state.inBlock) {
      state.registry->versionBlocks.push_back(
          {state.featureVersion, state.blockRemoves, state.blockProfile, {}});
    }
  } else if (!state.extension.empty()) {
    state.inBlock = api.empty() || api == "gl" || api == "wgl";
    if (state.inBlock && (state.blockRemoves ||
                          (state.blockProfile != "" && state.blockProfile != "compatibility"))) {
      state.error = "extension " + state.extension + " has a block of a kind not handled here";
    }
  }
}

void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  ParseState& state = *static_cast<ParseState*>(data);
  const std::string tag = name;
  if (tag == "feature") {
    int major = 0;
    int minor = 0;
    if (attribute(attributes, "api") == "gl" &&
        std::sscanf(attribute(attributes, "number").c_str(), "%d.%d", &major, &minor) == 2) {
      state.featureVersion = major * 10 + minor;
    }
  } else if (tag == "extension") {
    const std::string supported = attribute(attributes, "supported");
    if (hasToken(supported, "gl") || hasToken(supported, "glcore") || hasToken(supported, "wgl")) {
      state.extension = attribute(attributes, "name");
    }
  } else if (tag == "require" || tag == "remove") {
    startBlock(state, tag, attributes);
  } else if (tag == "command" && state.inBlock) {
    const std::string command = attribute(attributes, "name");
    if (state.featureVersion > 0) {
      state.registry->versionBlocks.back().commands.push_back(command);
    } else {
      const bool compatibilityOnly = state.blockProfile == "compatibility";
      auto& definedBy = state.registry->extensions[command];
      const auto known = definedBy.find(state.extension);
      definedBy[state.extension] = compatibilityOnly && (known == definedBy.end() || known->second);
    }
  }
}

void onEnd(void* data, const XML_Char* name) {
  ParseState& state = *static_cast<ParseState*>(data);
  const std::string tag = name;
  if (tag == "feature") {
    state.featureVersion = 0;
  } else if (tag == "extension") {
    state.extension.clear();
  } else if (tag == "require" || tag == "remove") {
    state.inBlock = false;
  }
}

bool readRegistryFile(const std::string& path, Registry& registry) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "glregistry: cannot open %s\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  const std::string xml = text.str();

  ParseState state;
  state.registry = &registry;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, onStart, onEnd);
  const bool parsed = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) != 0;
  if (!parsed) {
    std::fprintf(stderr, "glregistry: %s:%lu: %s\n", path.c_str(),
                 static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                 XML_ErrorString(XML_GetErrorCode(parser)));
  }
  XML_ParserFree(parser);
  if (parsed && !state.error.empty()) {
    std::fprintf(stderr, "glregistry: %s: %s\n", path.c_str(), state.error.c_str());
  }
  return parsed && state.error.empty();
}

struct VersionMasks {
  uint32_t compatibility = 0;
  uint32_t core = 0;
};

// Replays the versions in order, once per profile: a block adds or removes its
// commands when it applies to every profile or to that one. Bit k of a mask is
// set when the k-th version includes the command.
std::map<std::string, VersionMasks> versionMasks(const Registry& registry,
                                                 const std::vector<int>& versions) {
  std::map<std::string, VersionMasks> masks;
  for (const bool core : {false, true}) {
    const std::string profile = core ? "core" : "compatibility";
    std::set<std::string> included;
    for (size_t k = 0; k < versions.size(); ++k) {
      for (const VersionBlock& block : registry.versionBlocks) {
        if (block.version != versions[k] || (!block.profile.empty() && block.profile != profile)) {
          continue;
        }
        for (const std::string& command : block.commands) {
          if (block.removes) {
            included.erase(command);
          } else {
            included.insert(command);
          }
        }
      }
      for (const std::string& command : included) {
        (core ? masks[command].core : masks[command].compatibility) |= 1u << k;
      }
    }
  }
  return masks;
}

void writeTable(const Registry& registry, FILE* out) {
  std::set<int> versionSet;
  for (const VersionBlock& block : registry.versionBlocks) {
    versionSet.insert(block.version);
  }
  const std::vector<int> versions(versionSet.begin(), versionSet.end());

  std::fprintf(
      out,
      "// platform/gl_registry.inc -- generated at build time by tools/glregistry from\n"
      "// the Khronos API registry (gl.xml and wgl.xml). Three kinds of rows, each\n"
      "// kind sorted by command name:\n"
      "//   GL_REGISTRY_VERSION(number): the OpenGL versions in order, major * 10 +\n"
      "//     minor; bit k of a version mask stands for the k-th of them.\n"
      "//   GL_REGISTRY_COMMAND(name, compatibility, core): a command of the OpenGL\n"
      "//     versions, with the masks of the versions that include it in the\n"
      "//     compatibility profile and in the core profile.\n"
      "//   GL_REGISTRY_EXTENSION(extension, name, profiles): an OpenGL or WGL\n"
      "//     extension that defines the command, in every profile or only in the\n"
      "//     compatibility profile.\n"
      "// An includer defines the kinds it reads; the others expand to nothing.\n"
      "#ifndef GL_REGISTRY_VERSION\n#define GL_REGISTRY_VERSION(number)\n#endif\n"
      "#ifndef GL_REGISTRY_COMMAND\n#define GL_REGISTRY_COMMAND(name, compatibility, core)\n"
      "#endif\n"
      "#ifndef GL_REGISTRY_EXTENSION\n#define GL_REGISTRY_EXTENSION(extension, name, profiles)\n"
      "#endif\n\n");
  for (const int version : versions) {
    std::fprintf(out, "GL_REGISTRY_VERSION(%d)\n", version);
  }
  std::fprintf(out, "\n");
  for (const auto& [command, masks] : versionMasks(registry, versions)) {
    std::fprintf(out, "GL_REGISTRY_COMMAND(\"%s\", 0x%05x, 0x%05x)\n", command.c_str(),
                 masks.compatibility, masks.core);
  }
  std::fprintf(out, "\n");
  for (const auto& [command, definedBy] : registry.extensions) {
    for (const auto& [extension, compatibilityOnly] : definedBy) {
      std::fprintf(out, "GL_REGISTRY_EXTENSION(\"%s\", \"%s\", %s)\n", extension.c_str(),
                   command.c_str(), compatibilityOnly ? "kCompatibilityProfile" : "kEveryProfile");
    }
  }
  std::fprintf(
      out,
      "\n#undef GL_REGISTRY_VERSION\n#undef GL_REGISTRY_COMMAND\n#undef GL_REGISTRY_EXTENSION\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: glregistry REGISTRY_DIR OUTPUT\n");
    return 2;
  }
  const std::string dir = argv[1];
  Registry registry;
  if (!readRegistryFile(dir + "/gl.xml", registry) ||
      !readRegistryFile(dir + "/wgl.xml", registry)) {
    return 1;
  }
  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "glregistry: cannot write %s\n", argv[2]);
    return 1;
  }
  writeTable(registry, out);
  // A half-written table must not look like a finished one to the build.
  if (std::fclose(out) != 0) {
    std::remove(argv[2]);
    std::fprintf(stderr, "glregistry: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
