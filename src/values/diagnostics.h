#pragma once
// Where diagnostic lines go: standard output unless a test redirects them.
// Every line is written whole under one lock, so lines of two threads never interleave.

#include <ostream>
#include <string_view>

namespace values {

// Writes `text` followed by a line end to the current diagnostic stream and flushes it.
// Never throws.
void writeDiagnosticLine(std::string_view text) noexcept;

// Redirects the diagnostic lines to `out` while it lives, then restores the previous
// stream. Meant for tests; not for nesting across threads.
class ScopedDiagnosticStream {
public:
    explicit ScopedDiagnosticStream(std::ostream& out);
    ~ScopedDiagnosticStream();
    ScopedDiagnosticStream(const ScopedDiagnosticStream&) = delete;
    ScopedDiagnosticStream& operator=(const ScopedDiagnosticStream&) = delete;

private:
    std::ostream* previous_;
};

}  // namespace values
