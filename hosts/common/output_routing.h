// Where velo sends the engine's diagnostics and the script's console: the log in the
// state folder, or with --verbose standard error; never standard output, where the
// view draws and the tools print their answers.
#pragma once

#include "platform/win/diagnostics.h"

class OutputRouting {
  public:
    explicit OutputRouting(bool verbose);
    ~OutputRouting();
    OutputRouting(const OutputRouting&) = delete;
    OutputRouting& operator=(const OutputRouting&) = delete;

  private:
    win::FilePtr log_;
};
