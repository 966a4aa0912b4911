/*
 * Sets up a gtest fixture over the program records. The suite hook builds the records once with
 * plain value variables. Each test's SetUp restores every record's default, selects program 1,
 * rebuilds the programs and loads the first one into the fields. A test editor is installed for
 * each test and removed in TearDown, and its message boxes collect in boxes. The helpers read and
 * type field text by record index and fetch a program by its 1-based number.
 */
#pragma once
// Program data on plain value variables: the records are set up once per binary; every test
// starts from fresh programs with program 1 on screen in cNm.

#include "../support/progs_test_editor.h"
#include "gui/value_var.h"
#include "programs/progs.h"
#include "values/stored_value.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct Box {
    std::string title;
    std::string text;
};

class ProgramsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        progs_InitData([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); });
    }

    void SetUp() override {
        progs_TorqueLimitInd = 0;
        testEditor.focus = {};
        testEditor.box = [this](const std::string& title, const std::string& text) { boxes.push_back({title, text}); };
        progs_SetEditor(&testEditor);
        for (const auto& rec : progsdict_Dictionaries) rec->updateVar->setValue(*rec->default_);
        progs_CurrentProgramUpdVar->set("1");
        progs_Programs.clear();
        progs_CreatePrograms();
        progs_Programs[0].LoadAllValues();
        // Cleared last, so any box raised while the defaults and program 1 are loaded does not
        // count against a test.
        boxes.clear();
    }

    void TearDown() override { progs_SetEditor(nullptr); }

    static std::string field(int i) { return progsdict_Dictionaries.at(static_cast<std::size_t>(i))->updateVar->get(); }
    static void type(int i, const std::string& text) {
        progsdict_Dictionaries.at(static_cast<std::size_t>(i))->updateVar->set(text);
    }
    // Program numbers start at 1, so at() throws std::out_of_range for 0 or anything past the last
    // program.
    static progs_ProgData& prog(int number) { return progs_Programs.at(static_cast<std::size_t>(number - 1)); }

    std::vector<Box> boxes;
    progstest::TestEditor testEditor;
};

// Exact equality of kind and value.
inline ::testing::AssertionResult sameValue(const values::Value& expected, const values::Value& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    const auto kind = [](const values::Value& v) {
        // The kind follows the variant's alternative index, so an integer 3 against a double 3,
        // which print alike, still shows where they differ.
        return v.index() == 0 ? "integer " : v.index() == 1 ? "double " : "text ";
    };
    return ::testing::AssertionFailure() << "expected " << kind(expected) << values::toText(expected) << ", got "
                                         << kind(actual) << values::toText(actual);
}
