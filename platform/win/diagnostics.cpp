#include "platform/win/diagnostics.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/win/console.h"
#include "platform/win/files.h"

namespace win {

namespace {

std::atomic<FILE*>& Stream() {
    static std::atomic<FILE*> stream{stderr};
    return stream;
}

struct LogFile {
    std::string path;
    size_t maxBytes;

    // Size of the file as it stands: another process may have written or rotated it.
    size_t Size() const {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    }

    void Append(std::string_view bytes) {
        std::string why;
        while (!bytes.empty()) {
            size_t size = Size();
            if (size > 0 && size + bytes.size() > maxBytes) {
                // Should the older log be in the way, it goes rather than the bound.
                if (rename(path.c_str(), (path + ".1").c_str()) != 0) remove(path.c_str());
            }
            // Only a single write larger than the whole log is cut across files.
            size_t n = std::min(bytes.size(), std::max<size_t>(maxBytes, 1));
            if (!AppendToFile(path, bytes.substr(0, n), why)) return;
            bytes.remove_prefix(n);
        }
    }
};

ssize_t WriteLog(void* cookie, const char* data, size_t size) {
    static_cast<LogFile*>(cookie)->Append({data, size});
    // Whatever the file made of it, the caller can do nothing better than go on.
    return static_cast<ssize_t>(size);
}

int CloseLog(void* cookie) {
    std::unique_ptr<LogFile> owned(static_cast<LogFile*>(cookie));
    return 0;
}

}  // namespace

void WriteDiagnosticLine(std::string_view line) {
    FILE* out = DiagnosticStream();
    if (!out) return;
    FlushConsole();
    std::string text(line);
    text += '\n';
    fwrite(text.data(), 1, text.size(), out);
    fflush(out);
}

FILE* DiagnosticStream() {
    return Stream().load();
}

void SetDiagnosticStream(FILE* stream) {
    Stream().store(stream);
}

void ResetDiagnosticStream() {
    Stream().store(stderr);
}

std::string StateFolder() {
    return AppFolder("XDG_STATE_HOME", ".local/state");
}

FilePtr OpenLogFile(const std::string& path, size_t maxBytes, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Creating it now tells the host at once whether there will be a log.
    if (!AppendToFile(path, "", why)) return nullptr;
    auto log = std::make_unique<LogFile>(LogFile{path, maxBytes});
    cookie_io_functions_t io{
        .read = nullptr, .write = WriteLog, .seek = nullptr, .close = CloseLog};
    FilePtr stream(fopencookie(log.get(), "a", io));
    if (!stream) {
        why = "out of memory";
        return nullptr;
    }
    log.release();  // the stream owns it now and frees it on close
    // Every write reaches the file at once: callers write whole lines or buffer.
    setvbuf(stream.get(), nullptr, _IONBF, 0);
    return stream;
}

}  // namespace win
