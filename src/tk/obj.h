#pragma once
// Tcl_Obj ownership and the conversion of C++ values into command words.
// Every value handed to Tcl becomes its own Tcl_Obj: no script is ever built by pasting text.
// Text crosses the boundary NUL-safe: Tcl keeps a NUL as the two bytes C0 80 internally, and
// toText/newTextObj convert in both directions, so a std::string with NUL bytes round-trips.

#include <tcl.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// Length type of the Tcl C API (int before Tcl 9).
#if TCL_MAJOR_VERSION < 9
using TclSize = int;
#else
using TclSize = Tcl_Size;
#endif

// Owns one reference to a Tcl_Obj (or none). Copying shares the object (another reference).
class Obj {
public:
    Obj() = default;
    explicit Obj(Tcl_Obj* obj);  // takes its own reference; nullptr gives an empty Obj
    Obj(const Obj& other);
    Obj(Obj&& other) noexcept;
    Obj& operator=(Obj other) noexcept;
    ~Obj();

    Tcl_Obj* get() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

    // The value as text (NUL bytes restored); "" for an empty Obj.
    std::string text() const;
    // The elements when the value is a Tcl list; throws tk::Error when it is not one.
    std::vector<Obj> elements() const;

    static Obj fromText(std::string_view text);

private:
    Tcl_Obj* obj_ = nullptr;
};

// Explicit text conversions (main thread only, like everything that touches Tcl objects).
std::string toText(Tcl_Obj* obj);
Tcl_Obj* newTextObj(std::string_view text);  // a new object with refcount 0

// One word of a command. Numbers keep their Tcl type: Word(7) shows "7", Word(3.0) shows
// "3.0". A vector of words (or tk::list) becomes a Tcl list, e.g. a callback [list cmd arg].
class Word {
public:
    Word(const char* text);
    Word(const std::string& text);
    Word(std::string_view text);
    Word(int value);
    Word(long value);
    Word(long long value);
    Word(unsigned value);
    Word(unsigned long value);       // throws tk::Error above the range of long long
    Word(unsigned long long value);  // likewise
    Word(double value);
    Word(bool value);
    Word(Obj obj);
    Word(const std::vector<Word>& items);

    const Obj& obj() const { return obj_; }
    Tcl_Obj* get() const { return obj_.get(); }

private:
    Obj obj_;
};

// A Tcl list of the given words.
Obj list(std::initializer_list<Word> items);
Obj list(const std::vector<Word>& items);

}  // namespace tk
