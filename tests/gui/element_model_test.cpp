/*
 * Tests the model behind one GUI field: how evaluating typed text and pressing an arrow rewrite
 * the field's variable, how a record resolves into the model's attributes, and how the change mark
 * follows the operator's edits. The Field helper puts a record on a plain variable, builds the
 * model (default written, content kind read) and then drives evaluateVar and stepVar, recording
 * each error box with the text the field held at that moment. Table rows of EvalCase and StepCase
 * feed parameterised suites whose test names come from each row's description, typed text and
 * expected text. Every test sets the record first, builds, and only then sets the variable and
 * evaluates or steps.
 */
#include "gui/element_model.h"
#include "gui/keyboard_kinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using gui::Arrow;
using gui::ElementModel;
using gui::Number;
using gui::PlainVar;

// One recorded error box; varAtBox lets a test tell whether the field was rewritten before or
// after the box was shown.
struct Box {
    std::string title;
    std::string text;
    std::string varAtBox;  // what the field held while the box was open
};

// A field built from a record on a plain value variable, with recorded error boxes.
struct Field {
    // Each Field has its own variable, shared with the record, so the model writes the very object
    // the test reads back.
    std::shared_ptr<PlainVar> var = std::make_shared<PlainVar>();
    guiElementDict rec;
    // Empty until build(), so a test can finish filling the record before the model reads it.
    std::optional<ElementModel> model;
    std::vector<Box> boxes;

    // The content is a kind name such as "Int", "Float", "Text" or "Values"; the widget type is
    // always "Entry".
    explicit Field(std::string content) {
        rec.updateVar = var;
        rec.wdgType = "Entry";
        rec.wdgContent = std::move(content);
    }
    // Order matters: the model reads the record when constructed, writeDefault then overwrites the
    // variable with the default, and readContent reads the content kind. Any variable text a test
    // needs must therefore be set after this call.
    ElementModel& build() {
        model.emplace(rec);
        model->writeDefault();
        model->readContent(rec);
        return *model;
    }
    // The sink captures this Field, so the Field must outlive every call that uses it; it copies
    // the variable's text at the moment the box is raised.
    gui::ErrorSink sink() {
        return [this](const std::string& title, const std::string& text) {
            boxes.push_back({title, text, var->get()});
        };
    }
    // Returns what the field holds once the model has evaluated the typed text.
    std::string eval(const std::string& typed) {
        var->set(typed);
        model->evaluateVar(sink());
        return var->get();
    }
    // The shown text is what the field displays when the arrow is pressed.
    std::string press(const std::string& shown, Arrow a) {
        var->set(shown);
        model->stepVar(a, sink());
        return var->get();
    }
};

// A linked limit: the text held by the linked variable and the offset added to it, so Link{"20",
// -1LL} gives a maximum of 19 and Link{"+07", 1LL} a minimum of 8.
struct Link {
    std::string text;
    Number offset;
};

// A test name from a case's text: letters and digits kept, "." as "p", a sign as "minus" or
// "plus", anything else dropped; an empty text is "empty".
std::string namePart(std::string_view text) {
    // Only ASCII letters and digits are kept, as a parameterised test's name may hold only
    // letters, digits and underscores; "-0.04" becomes "minus0p04".
    std::string name;
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            name += c;
        else if (c == '.')
            name += 'p';
        else if (c == '-')
            name += "minus";
        else if (c == '+')
            name += "plus";
    }
    // An empty typed or expected text would leave an empty part between the underscores, so it is
    // spelled out instead.
    return name.empty() ? "empty" : name;
}

// A case's description in CamelCase ("float rounds to two decimals": FloatRoundsToTwoDecimals).
std::string describedAs(std::string_view what) {
    // Trace of "linked max 0.0 - 0.01 at one decimal is zero": the words give "LinkedMax", the dot
    // between digits gives "0p0", the next number starts a new word after a digit and is joined by
    // "_", so the result is "LinkedMax0p0_0p01AtOneDecimalIsZero".
    std::string name;
    bool wordStart = true;
    for (char c : what) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) {
            // A dot right after a digit stays inside the number as "p"; anywhere else it only
            // separates words.
            if (c == '.' && !name.empty() && name.back() >= '0' && name.back() <= '9') {
                name += 'p';
            } else {
                wordStart = true;
            }
            continue;
        }
        // Two numbers in a row would otherwise run together, so "0p0" and "0p01" are kept apart as
        // "0p0_0p01".
        if (wordStart && digit && !name.empty() && name.back() >= '0' && name.back() <= '9') name += '_';
        // Only a lowercase letter that starts a word is raised to uppercase; digits and letters
        // that are already capitals pass through unchanged.
        name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        wordStart = false;
    }
    return name;
}

// One row of the evaluation table; an empty limit or link means the record carries none.
struct EvalCase {
    const char* what;
    const char* content;
    long long decVals;
    std::optional<Number> minVal, maxVal;
    std::optional<Link> minLink, maxLink;
    // The default's held type decides how it is written back: 5LL shows as "5", 2.5 as "2.5" and
    // 1.0 as "1.0", as the rows pin.
    values::Value def;
    const char* typed;
    const char* expected;
    // Expected box text; the title is checked separately and must be "Error".
    const char* box;  // nullptr: no box
};

// The box text of every row that resets to the integer default 5.
const char* const kReset5 = "Invalid value!\nResetting to default value: 5";

// The rows pin exact texts, including those where a limit or default is written as held ("3",
// "100") rather than rounded, and those where a value outside one-sided or negative limits stays
// as typed.
const EvalCase kEvalCases[] = {
    {"float rounds to two decimals", "Float", 2, {}, {}, {}, {}, 0.0, "3.14159", "3.14", nullptr},
    {"float drops a trailing zero", "Float", 2, {}, {}, {}, {}, 0.0, "2.50", "2.5", nullptr},
    {"whole float keeps .0", "Float", 2, {}, {}, {}, {}, 0.0, "7", "7.0", nullptr},
    {"decVals 0 means three", "Float", 0, {}, {}, {}, {}, 0.0, "1.23456", "1.235", nullptr},
    {"decVals 5 means three", "Float", 5, {}, {}, {}, {}, 0.0, "1.23449", "1.234", nullptr},
    {"rounding ties on the binary value", "Float", 2, {}, {}, {}, {}, 0.0, "0.125", "0.12", nullptr},
    {"blanks around a float", "Float", 1, {}, {}, {}, {}, 0.0, " 2.25 ", "2.2", nullptr},
    {"int with sign and zero", "Int", 1, {}, {}, {}, {}, 5LL, "+07", "7", nullptr},
    {"int with blanks", "Int", 1, {}, {}, {}, {}, 5LL, " -12 ", "-12", nullptr},
    {"int 7.0 is invalid", "Int", 1, {}, {}, {}, {}, 5LL, "7.0", "5", kReset5},
    {"int hex is invalid", "Int", 1, {}, {}, {}, {}, 5LL, "0x10", "5", kReset5},
    {"int too large is invalid", "Int", 1, {}, {}, {}, {}, 5LL, "99999999999999999999", "5", kReset5},
    {"empty int", "Int", 1, {}, {}, {}, {}, 5LL, "", "5", kReset5},
    {"empty float, empty default",
     "Float",
     1,
     {},
     {},
     {},
     {},
     std::string(),
     "",
     "",
     "Invalid value!\nResetting to default value: "},
    {"float default shown as a double",
     "Float",
     1,
     {},
     {},
     {},
     {},
     2.5,
     "abc",
     "2.5",
     "Invalid value!\nResetting to default value: 2.5"},
    {"inf is no number",
     "Float",
     1,
     {},
     {},
     {},
     {},
     1.0,
     "inf",
     "1.0",
     "Invalid value!\nResetting to default value: 1.0"},
    {"int above max", "Int", 1, 0LL, 100LL, {}, {}, 5LL, "150", "100", nullptr},
    {"int below min", "Int", 1, 0LL, 100LL, {}, {}, 5LL, "-5", "0", nullptr},
    {"int on the limits", "Int", 1, 0LL, 100LL, {}, {}, 5LL, "100", "100", nullptr},
    {"float above whole max", "Float", 1, 0LL, 100LL, {}, {}, 5LL, "150", "100.0", nullptr},
    {"float below whole min", "Float", 1, 0LL, 100LL, {}, {}, 5LL, "-5", "0.0", nullptr},
    {"rounding before limits", "Float", 1, 0LL, 99.9, {}, {}, 5LL, "99.96", "99.9", nullptr},
    {"int value, double limits", "Int", 1, 0.5, 10.5, {}, {}, 5LL, "11", "10.5", nullptr},
    {"negative min: below it stays as typed", "Int", 1, -10LL, 100LL, {}, {}, 5LL, "-20", "-20", nullptr},
    {"negative min: above max clamps", "Int", 1, -10LL, 100LL, {}, {}, 5LL, "150", "100", nullptr},
    {"both negative: above stays unrounded", "Float", 1, -5.5, -1.0, {}, {}, 5LL, "0.04", "0.04", nullptr},
    {"linked max -0.01: text stays unrounded",
     "Float",
     2,
     0LL,
     {},
     {},
     Link{"0", -0.01},
     0.0,
     "5.123",
     "5.123",
     nullptr},
    {"linked max 1.99 clamps", "Float", 2, 0LL, {}, {}, Link{"2.0", -0.01}, 0.0, "5.123", "1.99", nullptr},
    {"linked max replaces the static one", "Int", 1, 0LL, 5LL, {}, Link{"50", 0LL}, 5LL, "30", "30", nullptr},
    {"linked int max with offset", "Int", 1, 0LL, {}, {}, Link{"20", -1LL}, 5LL, "25", "19", nullptr},
    {"linked int min with offset", "Int", 1, {}, 100LL, Link{"+07", 1LL}, {}, 5LL, "3", "8", nullptr},
    {"linked float min rounded with offset", "Float", 2, {}, 100LL, Link{"1.004", 0.01}, {}, 5LL, "0", "1.01", nullptr},
    {"min only, whole min written as held", "Float", 1, 3LL, {}, {}, {}, 5LL, "1", "3", nullptr},
    {"min only, above it", "Float", 1, 3LL, {}, {}, {}, 5LL, "3", "3.0", nullptr},
    {"max only, equal writes max as held", "Float", 1, {}, 100LL, {}, {}, 5LL, "100", "100", nullptr},
    {"max only, below it", "Float", 1, {}, 100LL, {}, {}, 5LL, "50", "50.0", nullptr},
    {"max only, negative, no clamp rule", "Int", 1, {}, -5LL, {}, {}, 5LL, "3", "-5", nullptr},
    {"min only, negative, clamps as held", "Int", 1, -5LL, {}, {}, {}, 5LL, "-9", "-5", nullptr},
    {"both negative: below stays as typed", "Float", 1, -5.5, -1.0, {}, {}, 5LL, "-7.25", "-7.25", nullptr},
    {"float with exponent", "Float", 1, {}, {}, {}, {}, 5LL, "1.25e2", "125.0", nullptr},
    {"float with signed exponent", "Float", 2, {}, {}, {}, {}, 5LL, " -2.5E-1\n", "-0.25", nullptr},
    {"exponent then limits", "Float", 1, 0LL, 100LL, {}, {}, 5LL, "1e3", "100.0", nullptr},
    {"tiny exponent reads as zero", "Float", 1, {}, {}, {}, {}, 5LL, "1e-400", "0.0", nullptr},
    {"huge exponent is invalid", "Float", 1, {}, {}, {}, {}, 5LL, "1e400", "5", kReset5},
    {"blank inside an exponent", "Float", 1, {}, {}, {}, {}, 5LL, "1 e3", "5", kReset5},
    {"exponent without digits", "Float", 1, {}, {}, {}, {}, 5LL, "1e", "5", kReset5},
    {"int takes no exponent", "Int", 1, {}, {}, {}, {}, 5LL, "1e3", "5", kReset5},
    {"int with a newline around", "Int", 1, {}, {}, {}, {}, 5LL, "\t42\n", "42", nullptr},
    {"linked max in exponent form", "Float", 1, 0LL, {}, {}, Link{"2e1", 0LL}, 5LL, "30", "20.0", nullptr},
    // A zero never shows a sign.
    {"linked max 0.0 - 0.01 at one decimal is zero",
     "Float",
     1,
     0LL,
     {},
     {},
     Link{"0.0", -0.01},
     0.5,
     "5",
     "0.0",
     nullptr},
    {"typed negative zero", "Float", 2, {}, {}, {}, {}, 0.5, "-0", "0.0", nullptr},
    {"small negative rounds to zero", "Float", 1, {}, {}, {}, {}, 0.5, "-0.04", "0.0", nullptr},
    // The box names what the field is reset to: the default kept within the limits.
    {"default above a linked max",
     "Float",
     2,
     {},
     {},
     Link{"0.01", 0.01},
     Link{"0.28", -0.01},
     0.5,
     "abc",
     "0.27",
     "Invalid value!\nResetting to default value: 0.27"},
    {"default below the min",
     "Int",
     1,
     10LL,
     20LL,
     {},
     {},
     5LL,
     "x",
     "10",
     "Invalid value!\nResetting to default value: 10"},
    {"default within the limits as held", "Float", 1, 0LL, 10LL, {}, {}, 5LL, "", "5", kReset5},
};

// A case shows as its description (in ctest's names and a failure's GetParam()).
void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.what; }

class Evaluation : public ::testing::TestWithParam<EvalCase> {};

// Builds the record from the row, turning each link into a fresh variable holding the link's text,
// then evaluates the typed text once.
TEST_P(Evaluation, WritesWhatTheTableSays) {
    const EvalCase& c = GetParam();
    Field f(c.content);
    f.rec.decVals = c.decVals;
    f.rec.minVal = c.minVal;
    f.rec.maxVal = c.maxVal;
    f.rec.default_ = c.def;
    // A linked minimum takes its offset as lowerLimitStep, a linked maximum as upperLimitStep.
    if (c.minLink) {
        f.rec.minUpdateVar = std::make_shared<PlainVar>(c.minLink->text);
        f.rec.lowerLimitStep = c.minLink->offset;
    }
    if (c.maxLink) {
        f.rec.maxUpdateVar = std::make_shared<PlainVar>(c.maxLink->text);
        f.rec.upperLimitStep = c.maxLink->offset;
    }
    f.build();
    EXPECT_EQ(f.eval(c.typed), c.expected) << c.what;
    if (c.box) {
        ASSERT_EQ(f.boxes.size(), 1u) << c.what;
        EXPECT_EQ(f.boxes[0].title, "Error");
        EXPECT_EQ(f.boxes[0].text, c.box) << c.what;
        // The default is already in the field while the box is open.
        EXPECT_EQ(f.boxes[0].varAtBox, c.expected) << c.what;
    } else {
        // A row without a box text must raise no box at all.
        EXPECT_TRUE(f.boxes.empty()) << c.what;
    }
}

// Named by what the case is about, what is typed and what the field then holds:
// Table/Evaluation.WritesWhatTheTableSays/IntAboveMax_150_to_100.
INSTANTIATE_TEST_SUITE_P(Table, Evaluation, ::testing::ValuesIn(kEvalCases),
                         [](const ::testing::TestParamInfo<EvalCase>& param) {
                             const EvalCase& c = param.param;
                             // For "int above max" typed "150" to "100" this gives
                             // IntAboveMax_150_to_100; GoogleTest rejects duplicate names, so no
                             // two rows may yield the same combination.
                             return describedAs(c.what) + "_" + namePart(c.typed) + "_to_" + namePart(c.expected);
                         });

// The first evaluation writes the minimum as held, "3"; evaluating that text again then rounds it
// to the one decimal a Float shows.
TEST(EvaluationTwice, MinAsHeldThenRounded) {
    Field f("Float");
    f.rec.minVal = Number(3LL);
    f.build();
    EXPECT_EQ(f.eval("1"), "3");
    // The variable is not set here, so the model evaluates the "3" left by the first pass.
    f.model->evaluateVar(f.sink());
    EXPECT_EQ(f.var->get(), "3.0");
}

// For each content kind an unreadable linked limit, on the min or the max side, throws
// LinkedLimitError before anything is written and without a box.
TEST(EvaluationLinks, UnreadableLinkedLimitRaisesAndWritesNothing) {
    struct Case {
        const char* content;
        const char* linked;
        bool onMax;
    } cases[] = {
        {"Int", "12.5", true}, {"Int", "", true},   {"Float", "abc", false},
        {"Float", "", false},  {"Text", "x", true}, {"Values", "", true},
    };
    for (const auto& c : cases) {
        Field f(c.content);
        auto link = std::make_shared<PlainVar>(c.linked);
        (c.onMax ? f.rec.maxUpdateVar : f.rec.minUpdateVar) = link;
        f.build();
        // Set after build so the default written there does not replace it.
        f.var->set("42");
        EXPECT_THROW(f.model->evaluateVar(f.sink()), gui::LinkedLimitError) << c.content << c.linked;
        EXPECT_EQ(f.var->get(), "42");
        EXPECT_TRUE(f.boxes.empty());
    }
}

// Linked limits are read at every evaluation, so a changed link or a changed attribute takes
// effect on the next call.
TEST(EvaluationLinks, LimitsAreReadAnewEachTime) {
    Field f("Int");
    auto link = std::make_shared<PlainVar>("10");
    f.rec.maxUpdateVar = link;
    f.rec.minVal = Number(0LL);
    f.build();
    EXPECT_EQ(f.eval("50"), "10");
    link->set("40");
    EXPECT_EQ(f.eval("50"), "40");
    // Owners change the attributes after construction.
    f.model->maxUpdateVar = nullptr;
    // With the link gone, the static maximum applies again; while a link is set it replaces the
    // static one, as a table row shows.
    f.model->maxVal = Number(45LL);
    EXPECT_EQ(f.eval("50"), "45");
}

// An option must match exactly: a different case, a trailing blank or the empty text resets to the
// default "Off", and no box is raised.
TEST(EvaluationOptions, ComparedExactly) {
    Field f("Values");
    f.rec.opts = std::make_shared<gui::OptionList>(gui::OptionList{"Off", "On"});
    f.rec.default_ = std::string("Off");
    f.build();
    EXPECT_EQ(f.eval("On"), "On");
    EXPECT_EQ(f.eval("on"), "Off");
    EXPECT_EQ(f.eval("On "), "Off");
    EXPECT_EQ(f.eval(""), "Off");
    EXPECT_TRUE(f.boxes.empty());
}

// The model keeps the record's list object itself, so an option added after build is accepted.
TEST(EvaluationOptions, OptionListIsTheRecordsObject) {
    Field f("Values");
    f.rec.opts = std::make_shared<gui::OptionList>(gui::OptionList{"A", "B"});
    f.rec.default_ = std::string("A");
    f.build();
    f.rec.opts->push_back("C");  // the describing module changes its list later
    EXPECT_EQ(f.eval("C"), "C");
}

// A Text field's maxVal is a character limit: the box is raised while the full text is still in
// the field, then the text is cut to 16 characters.
TEST(EvaluationText, CutAfterTheBox) {
    Field f("Text");
    f.rec.maxVal = Number(16LL);
    f.build();
    const std::string typed = "ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(f.eval(typed), "ABCDEFGHIJKLMNOP");
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].text, "Too Many Characters Inserted!");
    EXPECT_EQ(f.boxes[0].varAtBox, typed);  // cut only once the box is gone

    // Cleared so the next check counts only boxes from that evaluation.
    f.boxes.clear();
    // Sixteen characters exactly is within the limit and raises no box.
    EXPECT_EQ(f.eval("exactly sixteen!"), "exactly sixteen!");
    EXPECT_TRUE(f.boxes.empty());
}

// The first text has three characters and is kept; the second has four, is cut back to three and
// raises the single box counted at the end.
TEST(EvaluationText, CountsCharactersNotBytes) {
    Field f("Text");
    f.rec.maxVal = Number(3LL);
    f.build();
    EXPECT_EQ(f.eval("\xC3\xA9\xC3\xA9\xC3\xA9"), "\xC3\xA9\xC3\xA9\xC3\xA9");  // three characters
    EXPECT_EQ(f.eval("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), "\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(f.boxes.size(), 1u);
}

// Without maxVal a Text field takes any length.
TEST(EvaluationText, WithoutMaximumNeverCut) {
    Field f("Text");
    f.build();
    const std::string longText(500, 'x');
    EXPECT_EQ(f.eval(longText), longText);
    EXPECT_TRUE(f.boxes.empty());
}

// Brackets, a dollar sign, braces, a quote, a NUL byte and a backslash all come back byte for
// byte.
TEST(EvaluationText, ControlBytesAndScriptTextKeptVerbatim) {
    Field f("Text");
    f.rec.maxVal = Number(40LL);
    f.build();
    // The NUL is appended on its own because a string literal would end there; std::string keeps
    // it as part of the text.
    const std::string hostile = std::string("[exec rm -rf /] $x {\"") + '\0' + "\\";
    EXPECT_EQ(f.eval(hostile), hostile);
}

// One row of the arrow table; only a linked maximum is tried, and no row expects a box.
struct StepCase {
    const char* what;
    const char* content;
    long long decVals;
    Number step;
    std::optional<Number> minVal, maxVal;
    std::optional<Link> maxLink;
    const char* shown;
    Arrow arrow;
    const char* expected;
};

const StepCase kStepCases[] = {
    {"float down", "Float", 1, 0.1, {}, {}, {}, "5.0", Arrow::Dec, "4.9"},
    {"float up", "Float", 1, 0.1, {}, {}, {}, "5.0", Arrow::Inc, "5.1"},
    {"float residue rounded away", "Float", 1, 0.1, {}, {}, {}, "0.2", Arrow::Inc, "0.3"},
    {"int up at max stays", "Int", 1, 1LL, 0LL, 10LL, {}, "10", Arrow::Inc, "10"},
    {"int down at min stays", "Int", 1, 1LL, 0LL, 10LL, {}, "0", Arrow::Dec, "0"},
    {"above max then down clamps", "Int", 1, 1LL, 0LL, 10LL, {}, "15", Arrow::Dec, "10"},
    {"single max not enforced", "Int", 1, 1LL, {}, 10LL, {}, "10", Arrow::Inc, "11"},
    {"single min not enforced", "Int", 1, 1LL, 0LL, {}, {}, "0", Arrow::Dec, "-1"},
    {"clamps to a negative linked max", "Float", 2, 0.1, 0LL, {}, Link{"0", -0.01}, "5.0", Arrow::Dec, "-0.01"},
    {"float clamp to whole limit is rounded", "Float", 1, 0.1, 0LL, 10LL, {}, "10.0", Arrow::Inc, "10.0"},
    {"int clamp to double limit as held", "Int", 1, 1LL, 0LL, 9.5, {}, "9", Arrow::Inc, "9.5"},
    {"stepped from the rounded value", "Float", 1, 0.1, {}, {}, {}, "5.04", Arrow::Inc, "5.1"},
    {"int step with sign text", "Int", 1, 2LL, {}, {}, {}, "+07", Arrow::Inc, "9"},
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }

class Stepping : public ::testing::TestWithParam<StepCase> {};

// Besides the written text, every row expects no box and the change mark set by the press.
TEST_P(Stepping, WritesWhatTheTableSays) {
    const StepCase& c = GetParam();
    Field f(c.content);
    f.rec.decVals = c.decVals;
    f.rec.step = c.step;
    f.rec.minVal = c.minVal;
    f.rec.maxVal = c.maxVal;
    if (c.maxLink) {
        f.rec.maxUpdateVar = std::make_shared<PlainVar>(c.maxLink->text);
        f.rec.upperLimitStep = c.maxLink->offset;
    }
    f.build();
    EXPECT_EQ(f.press(c.shown, c.arrow), c.expected) << c.what;
    EXPECT_TRUE(f.boxes.empty()) << c.what;
    // A press on a number field always marks the field as changed.
    EXPECT_TRUE(f.model->valChanged) << c.what;
}

// Named by the field and arrow, what the field shows and what it then holds:
// Table/Stepping.WritesWhatTheTableSays/FloatDown_5p0_to_4p9.
INSTANTIATE_TEST_SUITE_P(Table, Stepping, ::testing::ValuesIn(kStepCases),
                         [](const ::testing::TestParamInfo<StepCase>& param) {
                             const StepCase& c = param.param;
                             // The row's description is not part of the name, so the content, the
                             // arrow, the shown text and the expected text together must differ
                             // from row to row, as they do in the table.
                             return std::string(c.content) + (c.arrow == Arrow::Inc ? "Up" : "Down") + "_" +
                                    namePart(c.shown) + "_to_" + namePart(c.expected);
                         });

// Unreadable shown text resets an Int or a Float field to its default with the same box as an
// evaluation, and the default is in the field by the time the box is raised.
TEST(SteppingErrors, InvalidNumberResetsWithBox) {
    for (const char* content : {"Int", "Float"}) {
        Field f(content);
        f.rec.default_ = 5LL;
        f.build();
        EXPECT_EQ(f.press("abc", Arrow::Inc), "5");
        ASSERT_EQ(f.boxes.size(), 1u);
        EXPECT_EQ(f.boxes[0].text, kReset5);
        EXPECT_EQ(f.boxes[0].varAtBox, "5");
    }
    // An arrow resets within the limits too, and names what it wrote.
    Field f("Float");
    f.rec.default_ = 0.5;
    f.rec.decVals = 2;
    f.rec.minVal = Number(0LL);
    // The linked maximum is 0.28 - 0.01 = 0.27, so the default 0.5 is written as 0.27, and the box
    // names that value.
    f.rec.maxUpdateVar = std::make_shared<PlainVar>("0.28");
    f.rec.upperLimitStep = Number(-0.01);
    f.build();
    EXPECT_EQ(f.press("abc", Arrow::Dec), "0.27");
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].text, "Invalid value!\nResetting to default value: 0.27");
}

// An unreadable linked maximum on an arrow press throws before writing and raises no box, as it
// does on evaluation.
TEST(SteppingErrors, UnreadableLinkedLimitRaises) {
    Field f("Int");
    f.rec.minVal = Number(0LL);
    f.rec.maxUpdateVar = std::make_shared<PlainVar>("12.5");
    f.build();
    f.var->set("3");
    EXPECT_THROW(f.model->stepVar(Arrow::Inc, f.sink()), gui::LinkedLimitError);
    EXPECT_EQ(f.var->get(), "3");
    EXPECT_TRUE(f.boxes.empty());
}

// Options are stepped in list order, staying on the first or last one rather than wrapping round.
TEST(SteppingOptions, StopsAtBothEndsWithoutWrapping) {
    Field f("Values");
    f.rec.opts = std::make_shared<gui::OptionList>(gui::OptionList{"Time", "Ok", "Auto"});
    f.build();
    EXPECT_EQ(f.press("Time", Arrow::Dec), "Time");
    EXPECT_EQ(f.press("Time", Arrow::Inc), "Ok");
    EXPECT_EQ(f.press("Ok", Arrow::Inc), "Auto");
    EXPECT_EQ(f.press("Auto", Arrow::Inc), "Auto");
    EXPECT_EQ(f.press("Auto", Arrow::Dec), "Ok");
    EXPECT_FALSE(f.model->valChanged);  // only number fields mark a press
}

TEST(SteppingOptions, AValueOutsideTheListStepsIntoIt) {
    Field f("Values");
    f.rec.opts = std::make_shared<gui::OptionList>(gui::OptionList{"Time", "Ok", "Auto"});
    f.build();
    // A number from the controller, a text differing in case, the empty text.
    for (const char* outside : {"9", "auto", ""}) {
        SCOPED_TRACE(outside);
        // From any text outside the list, Up gives the first option and Down the last; the same
        // model is reused for each text.
        EXPECT_EQ(f.press(outside, Arrow::Inc), "Time");
        EXPECT_EQ(f.press(outside, Arrow::Dec), "Auto");
    }
    EXPECT_TRUE(f.boxes.empty());
}

// Without opts the model uses its own default list, Option-1 to Option-3.
TEST(SteppingOptions, DefaultListWhenRecordHasNone) {
    Field f("Values");
    f.build();
    EXPECT_EQ(f.press("Option-1", Arrow::Inc), "Option-2");
}

// Arrows leave a Text field as it is.
TEST(SteppingOptions, OtherContentChangesNothing) {
    Field f("Text");
    f.build();
    EXPECT_EQ(f.press("abc", Arrow::Inc), "abc");
}

// A record holding only its variable resolves every other attribute to the default values checked
// below.
TEST(Resolution, RecordWithOnlyUpdateVarTakesEveryDefault) {
    auto var = std::make_shared<PlainVar>("old");
    guiElementDict rec;
    rec.updateVar = var;
    ElementModel m(rec);
    m.writeDefault();
    // With no default in the record, writeDefault replaces the old text with the empty text.
    EXPECT_EQ(var->get(), "");
    EXPECT_FALSE(m.widgetType);
    EXPECT_FALSE(m.withKeyboard);
    EXPECT_FALSE(m.withLabel);
    EXPECT_FALSE(m.onlyLabel);
    EXPECT_EQ(m.wdgName, "");
    EXPECT_EQ(m.labelWidth, 15);
    EXPECT_EQ(m.labelAnchor, "w");
    EXPECT_EQ(m.fontLabel, "Calibri 12");
    EXPECT_EQ(m.fontWdg, "Calibri 12");
    EXPECT_EQ(m.disabledBg, "lightgray");
    EXPECT_EQ(m.btnsBg, "white");
    EXPECT_EQ(m.btnsActBg, "grey");
    EXPECT_EQ(m.btnsWidth, 20);
    EXPECT_EQ(m.btnsHeight, 18);
    EXPECT_EQ(m.btnEnterWidth, 34);
    EXPECT_EQ(m.decVals, 1);
    EXPECT_EQ(m.NoDefaultCB, 0);
    EXPECT_EQ(m.step, Number(1LL));
    EXPECT_EQ(m.multiplier, Number(1LL));
    EXPECT_FALSE(m.minVal);
    EXPECT_FALSE(m.maxVal);
    // The first snapshot is "0", whatever the variable holds.
    EXPECT_EQ(m.currVal, "0");
    EXPECT_FALSE(m.valChanged);
    EXPECT_EQ(*m.opts, (gui::OptionList{"Option-1", "Option-2", "Option-3"}));
}

// Without their own keys the button colours follow bgLabel and activeBgWdg; once btnsBg and
// btnsActBg are set they win.
TEST(Resolution, ButtonColoursFollowTheResolvedKeys) {
    guiElementDict rec;
    rec.updateVar = std::make_shared<PlainVar>();
    rec.bgLabel = "steelblue";
    rec.activeBgWdg = "gold";
    ElementModel a(rec);
    EXPECT_EQ(a.btnsBg, "steelblue");
    EXPECT_EQ(a.btnsActBg, "gold");
    rec.btnsBg = "red";
    rec.btnsActBg = "green";
    ElementModel b(rec);
    EXPECT_EQ(b.btnsBg, "red");
    EXPECT_EQ(b.btnsActBg, "green");
}

TEST(Resolution, SharedObjectsAreNotCopied) {
    guiElementDict rec;
    rec.updateVar = std::make_shared<PlainVar>();
    rec.maxUpdateVar = std::make_shared<PlainVar>("3");
    rec.opts = std::make_shared<gui::OptionList>(gui::OptionList{"x"});
    rec.afterEvalCB = std::make_shared<gui::AfterEvalCallback>([](const gui::EvalEvent&) {});
    ElementModel m(rec);
    // Shared pointers compare by address, so equality shows the model keeps the record's own
    // objects.
    EXPECT_EQ(m.updateVar, rec.updateVar);
    EXPECT_EQ(m.maxUpdateVar, rec.maxUpdateVar);
    EXPECT_EQ(m.opts, rec.opts);
    EXPECT_EQ(m.afterEvalCB, rec.afterEvalCB);

    guiElementDict bare;
    bare.updateVar = rec.updateVar;
    ElementModel x(bare), y(bare);
    // Two models built from one record without opts each get a separate default list.
    EXPECT_NE(x.opts, y.opts);  // each element gets a default list of its own
}

// A caption (onlyLabel) needs no variable and leaves widgetType empty even when the record names a
// widget type.
TEST(Resolution, CaptionNeedsNoVariableAndHasNoType) {
    guiElementDict rec;
    rec.onlyLabel = true;
    rec.wdgType = "Entry";
    ElementModel m(rec);
    EXPECT_FALSE(m.widgetType);
    EXPECT_FALSE(m.updateVar);
}

TEST(Resolution, CaptionHasNoValueToWorkOn) {
    guiElementDict rec;
    rec.onlyLabel = true;
    ElementModel m(rec);
    const gui::ErrorSink none = [](const std::string&, const std::string&) {};
    // With no variable, evaluating, stepping and resetting the change mark throw std::logic_error.
    EXPECT_THROW(m.evaluateVar(none), std::logic_error);
    EXPECT_THROW(m.stepVar(Arrow::Inc, none), std::logic_error);
    EXPECT_THROW(m.resetValChanged(), std::logic_error);
}

TEST(Resolution, MissingKeys) {
    guiElementDict rec;
    rec.wdgType = "Entry";
    // Construction needs updateVar; readContent separately needs wdgContent and names it in the
    // error.
    EXPECT_THROW(ElementModel m(rec), gui::MissingKey);
    rec.updateVar = std::make_shared<PlainVar>();
    ElementModel m(rec);
    try {
        m.readContent(rec);
        FAIL() << "no error";
    } catch (const gui::MissingKey& e) {
        EXPECT_EQ(e.key(), "wdgContent");
    }
    // requireKey throws on an empty optional and returns the value once it is set, a value of 0
    // included.
    EXPECT_THROW(gui::requireKey(rec.index, "index"), gui::MissingKey);
    rec.index = 0;
    EXPECT_EQ(gui::requireKey(rec.index, "index"), 0);
}

TEST(Resolution, KeyboardKindZeroCounts) {
    guiElementDict rec;
    rec.updateVar = std::make_shared<PlainVar>();
    rec.withKeyboard = keyboard_QWERTY;
    // The kind must be kept as present and equal to what the record held, whatever its numeric
    // value.
    ElementModel m(rec);
    ASSERT_TRUE(m.withKeyboard);
    EXPECT_EQ(*m.withKeyboard, keyboard_QWERTY);
}

TEST(Resolution, NumericDefaultWrittenAsNumber) {
    guiElementDict rec;
    rec.updateVar = std::make_shared<PlainVar>();
    rec.default_ = 20.0;
    ElementModel m(rec);
    m.writeDefault();
    // A double default is written with its decimal point, "20.0".
    EXPECT_EQ(rec.updateVar->get(), "20.0");
}

// getValChanged compares the variable with the snapshot in currVal, while valChanged is the stored
// mark: takeSnapshot copies the current text, resetValChanged clears the mark and snapshots the
// text ("6" here), and setValChanged only raises the mark.
TEST(ChangeTracking, SnapshotAndFlag) {
    Field f("Int");
    f.rec.default_ = 5LL;
    f.build();
    EXPECT_EQ(f.model->currVal, "0");
    EXPECT_TRUE(f.model->getValChanged());  // "5" against the first snapshot "0"
    f.model->takeSnapshot();
    EXPECT_FALSE(f.model->getValChanged());
    f.var->set("6");
    EXPECT_TRUE(f.model->getValChanged());
    f.model->resetValChanged();
    EXPECT_FALSE(f.model->valChanged);
    EXPECT_EQ(f.model->currVal, "6");
    EXPECT_FALSE(f.model->getValChanged());
    f.model->setValChanged();
    EXPECT_TRUE(f.model->valChanged);
}

// The mark says the operator changed the field since its owner last reset it: a text other than
// the snapshot, or one the evaluation replaced (beyond a bound it shows the bound, which can be the
// snapshot again). Evaluating the same text once more (the focused field at a save) keeps it.
TEST(ChangeTracking, EvaluationMarksWhatTheOperatorChangedUntilAReset) {
    struct Case {
        const char* what;
        const char* snapshot;
        const char* typed;
        const char* shown;
        bool changed;
    };
    const Case cases[] = {
        {"the text as it was", "10", "10", "10", false},
        {"another text", "5", "7", "7", true},
        {"beyond the bound, shown as the snapshot again", "10", "999", "10", true},
        {"beyond the bound, the snapshot taken while typing", "999", "999", "10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f("Int");
        f.rec.maxVal = Number(10LL);
        f.build();
        // Setting the text after build and then resetting makes it the snapshot for the case.
        f.var->set(c.snapshot);
        f.model->resetValChanged();
        EXPECT_EQ(f.eval(c.typed), c.shown);
        EXPECT_EQ(f.model->valChanged, c.changed);
        // Evaluating the shown text once more must leave the mark as the first evaluation set it.
        f.model->evaluateVar(f.sink());
        EXPECT_EQ(f.model->valChanged, c.changed) << "evaluated once more";
        f.model->resetValChanged();
        EXPECT_FALSE(f.model->valChanged);
    }
}

// The mark is worked out afresh at each evaluation: "7" against the snapshot "5" marks it, and
// after a reset that snapshots "7" the same text clears it.
TEST(ChangeTracking, EvaluationRefreshesTheFlag) {
    Field f("Int");
    f.rec.default_ = 5LL;
    f.build();
    f.model->takeSnapshot();
    f.eval("7");
    EXPECT_TRUE(f.model->valChanged);
    f.model->resetValChanged();
    f.eval("7");
    EXPECT_FALSE(f.model->valChanged);
}

}  // namespace
