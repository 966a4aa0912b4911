/*
 * Keeps one shared stream pointer, standard output at first, behind one mutex: each line is
 * written whole under that lock, and ScopedDiagnosticStream swaps the pointer under the same lock,
 * restoring the old one when it ends.
 */
#include "values/diagnostics.h"

#include <iostream>
#include <mutex>

namespace values {
namespace {

std::mutex& sinkMutex() {
    // Built on first use, so the lock exists whenever any caller reaches it.
    static std::mutex m;
    return m;
}

std::ostream*& sink() {
    static std::ostream* out = &std::cout;
    return out;
}

}  // namespace

void writeDiagnosticLine(std::string_view text) noexcept {
    try {
        const std::lock_guard<std::mutex> lock(sinkMutex());
        std::ostream& out = *sink();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.put('\n');
        out.flush();
    } catch (...) {
        // Diagnostics must never disturb the caller.
    }
}

ScopedDiagnosticStream::ScopedDiagnosticStream(std::ostream& out) {
    const std::lock_guard<std::mutex> lock(sinkMutex());
    previous_ = sink();
    sink() = &out;
}

ScopedDiagnosticStream::~ScopedDiagnosticStream() {
    const std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = previous_;
}

}  // namespace values
