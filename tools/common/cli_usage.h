// The option table of a tool's --help and manual page, read from the CLI11
// declarations the tool parses its command line with: each option's name,
// the value it takes (its type name) and its description. Header-only, as
// the browser and Windows builds of the tools take no other source with it.
#pragma once

#include <CLI/CLI.hpp>

#include <vector>

#include "app/usage_text.h"

// The options declared on `app`, in their order, then --help, which the tools
// read apart from the library (it would let a declared flag take a value).
inline std::vector<OptionHelp> optionHelpOf(const CLI::App& app) {
  std::vector<OptionHelp> rows;
  for (const CLI::Option* option : app.get_options()) {
    rows.push_back({option->get_name(), option->get_type_name(), option->get_description()});
  }
  rows.push_back({"--help", "", "print this text"});
  return rows;
}
