/*
 * Counts references to Tcl objects in Obj, converts text in both directions with NUL bytes mapped
 * to Tcl's two-byte form, and turns C++ values into command words through Word. Each creation of a
 * Tcl object here goes through creating(), which throws WrongThread off the interpreter's thread
 * before Tcl is entered. Freeing checks the thread too, but aborts, since a destructor cannot
 * throw. A new object starts with refcount 0 and gets its first reference when the Obj inside a
 * Word takes it.
 */
#include "tk/obj.h"

#include "tk/interp.h"
#include "tk/lifetime.h"

#include <climits>

namespace tk {

namespace {
// Tcl objects live in the allocator and the literal tables of the interpreter's thread: one made
// or let go on a worker corrupts them. Creation is refused with tk::WrongThread.
void creating() { detail::requireOwnerThread("a Tcl object created"); }
}  // namespace

// The thread check runs before the increment, so a refused object never gains a reference here.
Obj::Obj(Tcl_Obj* obj) : obj_(obj) {
    if (obj_) {
        creating();
        Tcl_IncrRefCount(obj_);
    }
}

Obj::Obj(const Obj& other) : obj_(other.obj_) {
    if (obj_) {
        creating();
        Tcl_IncrRefCount(obj_);
    }
}

// A move needs no thread check: the reference passes over and the source is left empty, so its
// destructor does nothing.
Obj::Obj(Obj&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }

// Taking the argument by value serves both copy and move assignment; the old object leaves with
// other and is released in its destructor.
Obj& Obj::operator=(Obj other) noexcept {
    std::swap(obj_, other.obj_);
    return *this;
}

Obj::~Obj() {
    if (obj_) {
        detail::requireOwnerThreadOrAbort("a Tcl object freed");
        Tcl_DecrRefCount(obj_);
    }
}

std::string Obj::text() const { return obj_ ? toText(obj_) : std::string(); }

std::vector<Obj> Obj::elements() const {
    std::vector<Obj> out;
    if (!obj_) return out;
    TclSize count = 0;
    Tcl_Obj** items = nullptr;
    // With no interpreter given, Tcl leaves no message, so the error carries the value's own text
    // instead.
    if (Tcl_ListObjGetElements(nullptr, obj_, &count, &items) != TCL_OK) throw Error("not a Tcl list: " + text());
    out.reserve(static_cast<size_t>(count));
    // Each element takes its own reference through Obj(Tcl_Obj*), so it stays alive independently
    // of the list.
    for (TclSize i = 0; i < count; ++i) out.emplace_back(items[i]);
    return out;
}

Obj Obj::fromText(std::string_view text) { return Obj(newTextObj(text)); }

// Tcl keeps a NUL as C0 80 (modified UTF-8); convert back so C++ sees the real bytes.
std::string toText(Tcl_Obj* obj) {
    TclSize length = 0;
    const char* bytes = Tcl_GetStringFromObj(obj, &length);
    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (TclSize i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Example: the bytes a C0 80 b (length 4) give the three bytes a, NUL, b; a C0 that is the
        // last byte is copied unchanged.
        if (c == 0xC0 && i + 1 < length && static_cast<unsigned char>(bytes[i + 1]) == 0x80) {
            out.push_back('\0');
            ++i;
        } else {
            out.push_back(bytes[i]);
        }
    }
    return out;
}

Tcl_Obj* newTextObj(std::string_view text) {
    creating();
    // Example: "x\0y" becomes the four bytes x C0 80 y; text with no NUL is passed through
    // unchanged.
    if (text.find('\0') == std::string_view::npos)
        return Tcl_NewStringObj(text.data(), static_cast<TclSize>(text.size()));
    std::string encoded;
    encoded.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\0') {
            encoded += "\xC0\x80";
        } else {
            encoded.push_back(c);
        }
    }
    return Tcl_NewStringObj(encoded.data(), static_cast<TclSize>(encoded.size()));
}

namespace {
Tcl_Obj* newListObj(const Word* items, size_t count) {
    creating();
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (size_t i = 0; i < count; ++i) Tcl_ListObjAppendElement(nullptr, list, items[i].get());
    return list;
}

Tcl_Obj* newUnsigned(unsigned long long value) {
    creating();
    // A larger value would turn negative as a Tcl_WideInt, so it is refused; ULLONG_MAX, for
    // example, throws.
    if (value > static_cast<unsigned long long>(LLONG_MAX))
        throw Error("number too large for a command word: " + std::to_string(value));
    return Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value));
}
template <class Make>
Tcl_Obj* made(Make make) {
    creating();
    return make();
}
}  // namespace

// A null pointer gives an empty word instead of being read.
Word::Word(const char* text) : obj_(newTextObj(text ? std::string_view(text) : std::string_view())) {}
Word::Word(const std::string& text) : obj_(newTextObj(text)) {}
Word::Word(std::string_view text) : obj_(newTextObj(text)) {}
Word::Word(int value) : obj_(made([&] { return Tcl_NewIntObj(value); })) {}
Word::Word(long value) : obj_(made([&] { return Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value)); })) {}
Word::Word(long long value) : obj_(made([&] { return Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value)); })) {}
Word::Word(unsigned value) : obj_(made([&] { return Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value)); })) {}
Word::Word(unsigned long value) : obj_(newUnsigned(value)) {}
Word::Word(unsigned long long value) : obj_(newUnsigned(value)) {}
Word::Word(double value) : obj_(made([&] { return Tcl_NewDoubleObj(value); })) {}
Word::Word(bool value) : obj_(made([&] { return Tcl_NewBooleanObj(value ? 1 : 0); })) {}
// An empty Obj is replaced by a fresh empty Tcl object, so a Word never holds a null pointer.
Word::Word(Obj obj) : obj_(obj ? std::move(obj) : Obj(made([] { return Tcl_NewObj(); }))) {}
Word::Word(const std::vector<Word>& items) : obj_(newListObj(items.data(), items.size())) {}

Obj list(std::initializer_list<Word> items) { return Obj(newListObj(items.begin(), items.size())); }
Obj list(const std::vector<Word>& items) { return Obj(newListObj(items.data(), items.size())); }

}  // namespace tk
