// Where a host sends the engine's diagnostics and the script's console: the log in the
// state folder, or with --verbose standard error; never standard output, where the
// view draws and the tools print their answers.
#pragma once

#include "platform/win/diagnostics.h"

class OutputRouting {
  public:
    // program names the host in the one line it may print.
    explicit OutputRouting(bool verbose, const char* program = "velo");
    ~OutputRouting();
    OutputRouting(const OutputRouting&) = delete;
    OutputRouting& operator=(const OutputRouting&) = delete;

  private:
    win::FilePtr log_;
};
