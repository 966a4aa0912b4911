#pragma once
// A global Tcl variable seen from C++ (main thread only). Text is NUL-safe; numbers are written
// with their own Tcl type so a widget shows 7 as "7" and 3.0 as "3.0".

#include "tk/obj.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tk {

// Removes its variable trace when destroyed (movable, not copyable).
class TraceHandle {
public:
    TraceHandle() = default;
    TraceHandle(TraceHandle&& other) noexcept;
    TraceHandle& operator=(TraceHandle&& other) noexcept;
    TraceHandle(const TraceHandle&) = delete;
    TraceHandle& operator=(const TraceHandle&) = delete;
    ~TraceHandle();

    void reset();  // removes the trace now
    bool active() const { return record_ != nullptr; }

    struct Record;  // implementation detail
    explicit TraceHandle(Record* record) : record_(record) {}

private:
    Record* record_ = nullptr;
};

class Var {
public:
    // A new variable with a unique global name, set to "" (unset again when this object dies).
    Var();
    // Binds an existing or future global variable by name; the variable outlives this object.
    explicit Var(std::string name);
    ~Var();
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;

    const std::string& name() const { return name_; }

    // The value as text; "" when the variable does not exist.
    std::string get() const;
    void set(std::string_view text);
    void setNumber(int value) { setNumber(static_cast<long long>(value)); }
    void setNumber(long value) { setNumber(static_cast<long long>(value)); }
    void setNumber(long long value);
    void setNumber(double value);
    // Sets the variable to any word (its Tcl type kept).
    void setWord(const Word& value);

    bool exists() const;
    void unset();

    // Calls fn after every write (from C++ or from Tcl, e.g. a widget). The trace survives an
    // unset of the variable, as Tk's own -textvariable traces do. An exception thrown by fn is
    // reported as a background error; the write itself stands.
    [[nodiscard]] TraceHandle traceWrite(std::function<void()> fn) const;

private:
    std::string name_;
    bool owned_ = false;
};

using VarPtr = std::shared_ptr<Var>;

}  // namespace tk
