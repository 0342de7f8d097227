// Test support: the console routed to a temporary file (no terminal, so no colour
// escapes) while it lives.
#pragma once

#include <cstdio>
#include <string>

#include "platform/win/console.h"

namespace velotest {

class ConsoleCapture {
  public:
    ConsoleCapture() : file_(tmpfile()) { win::SetConsoleStream(file_); }
    ~ConsoleCapture() {
        win::ResetConsoleStream();
        if (file_) fclose(file_);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // What has reached the file; the console holds its text until a host call returns.
    std::string Text() {
        if (!file_) return {};
        fflush(file_);
        rewind(file_);
        std::string text;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, file_)) > 0;) text.append(buf, n);
        fseek(file_, 0, SEEK_END);  // the console writes on from here
        return text;
    }

  private:
    FILE* file_;
};

}  // namespace velotest
