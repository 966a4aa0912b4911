#pragma once
// Every message box, yes/no box and integer prompt goes through tk::dialogs(), so tests can
// answer them from a script (tests/support/recording_dialogs.h) and no test ever waits for a person.
// All calls are made on the main thread (a worker goes through MainThread::invoke).

#include <optional>
#include <string>
#include <string_view>

namespace tk {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void info(std::string_view title, std::string_view text) = 0;
    virtual void warning(std::string_view title, std::string_view text) = 0;
    virtual void error(std::string_view title, std::string_view text) = 0;
    virtual bool yesNo(std::string_view title, std::string_view text) = 0;
    // A whole number typed by the operator, or nullopt for Cancel or closing the window.
    // masked shows '*' for every typed character (passcodes).
    virtual std::optional<long long> askInteger(std::string_view title, std::string_view prompt,
                                                bool masked = false) = 0;
};

// The real boxes: tk_messageBox (icon info, warning or error; yes/no) and our own modal integer
// dialog (label, entry, OK and Cancel, Return and Escape; text that is not a whole number is
// refused with a warning and the dialog keeps asking). The parent of each box is the window
// that holds the grab, else the main window ".". Both give the grab back when they close.
// Once the application is closed (its main window destroyed) no box shows: each returns at
// once without an answer (a yes/no box answers no, the integer prompt nullopt).
class TkDialogs : public Dialogs {
public:
    void info(std::string_view title, std::string_view text) override;
    void warning(std::string_view title, std::string_view text) override;
    void error(std::string_view title, std::string_view text) override;
    bool yesNo(std::string_view title, std::string_view text) override;
    std::optional<long long> askInteger(std::string_view title, std::string_view prompt, bool masked = false) override;

    // Texts of the refusal shown when the integer dialog gets something else.
    static constexpr const char* kNotIntegerTitle = "Illegal value";
    static constexpr const char* kNotIntegerText = "Not an integer.\nPlease try again.";
};

// The process-wide dialogs: a TkDialogs unless replaced. setDialogs(nullptr) restores it.
// Returns the previous one (not owned).
Dialogs& dialogs();
Dialogs* setDialogs(Dialogs* dialogs);

}  // namespace tk
