// The names of the field kinds: each reads back to its kind, any other is unknown, and a model
// built from an unknown one skips its checks.
#include "gui/element_model.h"
#include "gui/field_kinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using gui::ContentKind;
using gui::PlainVar;
using gui::WidgetType;

TEST(FieldKinds, EveryNameReadsBackAndOthersAreUnknown) {
    for (const auto& [name, kind] : gui::kWidgetTypeNames) {
        EXPECT_EQ(gui::widgetTypeNamed(name), kind);
        EXPECT_EQ(gui::nameOf(kind), name);
    }
    for (const auto& [name, kind] : gui::kContentKindNames) {
        EXPECT_EQ(gui::contentKindNamed(name), kind);
        EXPECT_EQ(gui::nameOf(kind), name);
    }
    // Names are compared exactly, as the strings always were.
    for (const char* odd : {"", "entry", "Entry ", "Slider", "Int\0"}) {
        EXPECT_EQ(gui::widgetTypeNamed(odd), WidgetType::Unknown) << odd;
    }
    for (const char* odd : {"", "int", "Double", "Float "}) {
        EXPECT_EQ(gui::contentKindNamed(odd), ContentKind::Unknown) << odd;
    }
    EXPECT_EQ(gui::nameOf(WidgetType::Unknown), "");
    EXPECT_FALSE(gui::widgetTypeOf(std::nullopt));
}

TEST(FieldKinds, TheModelSaysWhenANameIsUnknown) {
    auto var = std::make_shared<PlainVar>();
    guiElementDict rec;
    rec.updateVar = var;
    rec.wdgType = "Slider";
    rec.wdgContent = "Double";
    rec.default_ = 5LL;
    gui::ElementModel m(rec);
    EXPECT_EQ(m.widgetType, WidgetType::Unknown);
    EXPECT_FALSE(m.widgetContent);  // read only when an "Entry" or "SelectH" is built
    m.readContent(rec);
    EXPECT_EQ(m.widgetContent, ContentKind::Unknown);
    // An unknown content skips the checks: the text stays as typed, no box.
    const gui::ErrorSink failOnBox = [](const std::string&, const std::string& text) { ADD_FAILURE() << text; };
    var->set("not a number");
    m.evaluateVar(failOnBox);
    m.stepVar(gui::Arrow::Inc, failOnBox);
    EXPECT_EQ(var->get(), "not a number");
    EXPECT_FALSE(m.isNumeric());
}

}  // namespace
